// All configured driver links, keyed and ordered by COM port. Entries are only
// stored while the configuration loads on the main thread; from then on the
// set of ports is fixed and any thread may find entries without a lock.
#ifndef INSTANCES_INSTANCE_TABLE_H_
#define INSTANCES_INSTANCE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <map>

#include "instances/driver_instance.h"

namespace instances {

class InstanceTable final {
 public:
  using Entries = std::map<int32_t, DriverInstance>;

  // Makes `instance` the entry for its COM port, replacing an earlier entry of
  // that port whole. Only the configuration loader calls this.
  void store(const DriverInstance& instance);

  // The entry for exactly `comPort`, or nullptr when there is none. Never adds
  // an entry.
  DriverInstance* find(int32_t comPort);

  std::size_t count() const { return entries_.size(); }

  // Walks the entries in ascending COM port order, negative ports first.
  Entries::iterator begin() { return entries_.begin(); }
  Entries::iterator end() { return entries_.end(); }

 private:
  Entries entries_;
};

}  // namespace instances

#endif  // INSTANCES_INSTANCE_TABLE_H_
