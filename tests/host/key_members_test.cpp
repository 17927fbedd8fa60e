#include "host/solve/key_members.h"

#include <set>
#include <string>

#include <gmock/gmock.h>

#include "domain/parser/hand_history.h"
#include "domain/task/compound_task_key_dto.h"

// The host warns of the members of a key that the library does not read, from a list of its own; this holds that list
// to the library's readers.
namespace quandrel {
namespace {

template <class T>
void CollectMembers(const std::string& path, std::set<std::string>& paths) {
  if constexpr (json_value::kIsOptional<T>) {
    CollectMembers<typename T::value_type>(path, paths);
  } else if constexpr (json_value::kIsMap<T>) {
    paths.insert(path + ".*");
    CollectMembers<typename T::value_type::second_type>(path + ".*", paths);
  } else if constexpr (json_value::kIsList<T>) {
    CollectMembers<typename T::value_type>(path, paths);
  } else if constexpr (Record<T>) {
    // These two readers read the member list and only fill defaults; another one may read other names.
    static_assert(
        !requires(const Json& node) { T::FromJson(node); } || std::is_same_v<T, CompoundTaskKeyDto> ||
            std::is_same_v<T, HandHistoryDto>,
        "a record with a reader of its own: see what it reads");
    T record{};
    ForEachMember(record, [&](std::string_view name, auto& member) {
      const std::string member_path = (path.empty() ? "" : path + ".") + CamelCase(name);
      paths.insert(member_path);
      CollectMembers<std::remove_cvref_t<decltype(member)>>(member_path, paths);
    });
  }
}

TEST(KeyMembers, AreThoseThatTheLibraryReads) {
  std::set<std::string> read;
  CollectMembers<CompoundTaskKeyDto>("", read);
  const std::set<std::string> listed(std::begin(host::kKeyMembers), std::end(host::kKeyMembers));
  std::string missing;
  for (const std::string& path : read) {
    if (!listed.contains(path)) missing += "    \"" + path + "\",\n";
  }
  EXPECT_EQ(listed, read) << "Not listed:\n" << missing;
}

}  // namespace
}  // namespace quandrel
