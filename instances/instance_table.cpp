#include "instances/instance_table.h"

namespace instances {

void InstanceTable::store(const DriverInstance& instance) {
  auto [entry, added] = entries_.emplace(instance.comPort, instance);
  if (!added) entry->second = instance;
}

DriverInstance* InstanceTable::find(int32_t comPort) {
  auto entry = entries_.find(comPort);
  return entry == entries_.end() ? nullptr : &entry->second;
}

}  // namespace instances
