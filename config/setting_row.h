// One setting of the configuration as a row of the loader's tables: its
// names in both layouts, whether the Varnolt layout requires it, how its
// text is read, its default, its range and the field it goes to. Plain
// constant data; the loader reads and fills on the main thread only.
#ifndef CONFIG_SETTING_ROW_H_
#define CONFIG_SETTING_ROW_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "instances/driver_instance.h"
#include "origin/web_origin.h"

namespace config {

enum class Presence { kOptional, kRequired };

// How a setting's text becomes its value.
enum class Kind {
  kNumber,   // toIntegerIn(), within the row's range
  kText,     // as it stands
  kBoolean,  // toBoolean()
  kOrigins,  // toAllowedOrigins()
  kAddress,  // toServerAddress()
};

using SettingValue =
    std::variant<int32_t, bool, std::string, origin::OriginList>;

// One setting of `Target`, as both layouts name it: `key` in appSettings,
// `element` under Varnolt (for a driver link: an attribute of its Config),
// where it is there or not as `underVarnolt` says. Its text is read as
// `kind` says, a number from `least` to `most`, and `store` puts the value
// into its field (fieldAt below). `initial` is its default, written as the
// file would write it; null leaves the field empty (unset, or an empty
// text).
template <typename Target>
struct Setting {
  const char* key;
  const char* element;
  Presence underVarnolt;
  Kind kind;
  const char* initial;
  void (*store)(Target& target, SettingValue value);
  int32_t least = std::numeric_limits<int32_t>::min();
  int32_t most = std::numeric_limits<int32_t>::max();
};

// Reads `text` as `kind` says, a number from `least` to `most`, naming the
// setting as `name`. Throws std::runtime_error with the reader's message
// when the text is wrong.
SettingValue readSettingValue(Kind kind, const std::string& text,
                              const char* name, int32_t least, int32_t most);

// Put a value read as its field's kind into the field. REQUIRES: the value
// holds the field's type (the row's kind matches its field).
void assign(int32_t& field, SettingValue value);
void assign(instances::AtomicInt32& field, SettingValue value);
void assign(bool& field, SettingValue value);
void assign(std::string& field, SettingValue value);
void assign(std::optional<std::string>& field, SettingValue value);
void assign(std::optional<origin::OriginList>& field, SettingValue value);

// The field that `kPath` leads to from `object`: the object itself, a
// member, or a member of a member.
template <typename Object>
Object& fieldOf(Object& object) {
  return object;
}
template <auto kMember, auto... kPath, typename Object>
auto& fieldOf(Object& object) {
  return fieldOf<kPath...>(object.*kMember);
}

// A row's `store` for the field of `Target` that `kPath` leads to, such as
// fieldAt<ListenerSettings, &ListenerSettings::limits,
// &ClientLimits::requestTimeout>.
template <typename Target, auto... kPath>
void fieldAt(Target& target, SettingValue value) {
  assign(fieldOf<kPath...>(target), std::move(value));
}

// Reads `text`, the value of `row`'s setting, into its field of `target`,
// naming the setting as `name` when the text is wrong. Throws as
// readSettingValue().
template <typename Target>
void readSetting(const Setting<Target>& row, const std::string& text,
                 const char* name, Target& target) {
  row.store(target,
            readSettingValue(row.kind, text, name, row.least, row.most));
}

// Gives each field of `target` that `table` has a default for its default.
template <typename Target, std::size_t kRows>
void setDefaults(const Setting<Target> (&table)[kRows], Target& target) {
  for (const Setting<Target>& row : table) {
    if (row.initial != nullptr) readSetting(row, row.initial, row.key, target);
  }
}

}  // namespace config

#endif  // CONFIG_SETTING_ROW_H_
