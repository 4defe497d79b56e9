#include "config/setting_row.h"

#include "config/access_settings.h"
#include "config/log_settings.h"
#include "config/xml_reader.h"

namespace config {

SettingValue readSettingValue(Kind kind, const std::string& text,
                              const char* name, int32_t least, int32_t most) {
  switch (kind) {
    case Kind::kNumber:
      return toIntegerIn(text, name, least, most);
    case Kind::kText:
      return text;
    case Kind::kBoolean:
      return toBoolean(text, name);
    case Kind::kOrigins:
      return toAllowedOrigins(text, name);
    case Kind::kAddress:
      break;
  }
  return toServerAddress(text, name);
}

void assign(int32_t& field, SettingValue value) {
  field = std::get<int32_t>(value);
}

void assign(instances::AtomicInt32& field, SettingValue value) {
  field.store(std::get<int32_t>(value));
}

void assign(bool& field, SettingValue value) { field = std::get<bool>(value); }

void assign(std::string& field, SettingValue value) {
  field = std::get<std::string>(std::move(value));
}

void assign(std::optional<std::string>& field, SettingValue value) {
  field = std::get<std::string>(std::move(value));
}

void assign(std::optional<origin::OriginList>& field, SettingValue value) {
  field = std::get<origin::OriginList>(std::move(value));
}

}  // namespace config
