// The fixed names through which the service and a printer driver talk: the
// base names of the exchange files, the driver's error markers, and the port
// suffix that ends every exchange file name.
#ifndef INSTANCES_EXCHANGE_NAMES_H_
#define INSTANCES_EXCHANGE_NAMES_H_

#include <cstdint>
#include <string>

namespace instances {

// Request files, written by the service.
constexpr char kReceiptFile[] = "SR_DATI";
constexpr char kPasswordFile[] = "SR_START";
// Reply files, written by the driver.
constexpr char kDoneFile[] = "ZADUVUZ";
constexpr char kErrorFile[] = "SR_ERR";
constexpr char kOutputFile[] = "SR_OUT";
// An error text that begins with one of these makes the service wait again.
constexpr char kNotReadyMarker[] = "E096:";
constexpr char kBusyMarker[] = "E103:";

// The COM port in decimal with at least three digits ("%03d"): 1 gives "001",
// -5 gives "-05", 1234 gives "1234".
std::string portSuffix(int32_t comPort);

// `baseName` + "." + the port suffix, such as "SR_DATI.001".
std::string exchangeFileName(const char* baseName, int32_t comPort);

}  // namespace instances

#endif  // INSTANCES_EXCHANGE_NAMES_H_
