#include "host/solve/key_members.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "domain/parser/hand_history.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/task/payouts.h"

// The host warns of the members of a key that the library does not read, from a list of its own; this holds that list
// to the library's readers.
namespace quandrel {
namespace {

/// The paths of all members, of those that the library reads as numbers, alone or in a list, and of the lists.
struct Paths {
  std::set<std::string> All;
  std::set<std::string> Numbers;
  std::set<std::string> Lists;
};

template <class T>
void CollectMembers(const std::string& path, Paths& paths) {
  if constexpr (json_value::kIsMap<T>) {
    paths.All.insert(path + ".*");
    CollectMembers<typename T::value_type::second_type>(path + ".*", paths);
  } else if constexpr (json_value::kIsList<T>) {
    paths.Lists.insert(path);
    CollectMembers<typename T::value_type>(path, paths);
  } else if constexpr (json_value::kIsOptional<T>) {
    CollectMembers<typename T::value_type>(path, paths);
  } else if constexpr (std::is_floating_point_v<T>) {
    paths.Numbers.insert(path);
  } else if constexpr (Record<T>) {
    // These two readers read the member list and only fill defaults; another one may read other names.
    static_assert(
        !requires(const Json& node) { T::FromJson(node); } || std::is_same_v<T, CompoundTaskKeyDto> ||
            std::is_same_v<T, HandHistoryDto>,
        "a record with a reader of its own: see what it reads");
    T record{};
    ForEachMember(record, [&](std::string_view name, auto& member) {
      const std::string member_path = (path.empty() ? "" : path + ".") + CamelCase(name);
      paths.All.insert(member_path);
      CollectMembers<std::remove_cvref_t<decltype(member)>>(member_path, paths);
    });
  }
}

std::string NotListed(const std::set<std::string>& read, const std::set<std::string>& listed) {
  std::string missing;
  for (const std::string& path : read) {
    if (!listed.contains(path)) missing += "    \"" + path + "\",\n";
  }
  return missing;
}

TEST(KeyMembers, AreThoseThatTheLibraryReads) {
  Paths read;
  CollectMembers<CompoundTaskKeyDto>("", read);
  const std::set<std::string> listed(std::begin(host::kKeyMembers), std::end(host::kKeyMembers));
  EXPECT_EQ(listed, read.All) << "Not listed:\n" << NotListed(read.All, listed);

  // The texts of numbers in their own forms are texts to the record, and members of the key.
  std::set<std::string> numbers, lists, read_lists;
  for (const auto& [path, form, is_list, is_share] : host::kNumberMembers) {
    if (form == host::NumberForm::Number) {
      numbers.emplace(path);
    } else {
      EXPECT_TRUE(listed.contains(std::string(path))) << path;
    }
    if (is_list) lists.emplace(path);
  }
  EXPECT_EQ(numbers, read.Numbers) << "Not listed:\n" << NotListed(read.Numbers, numbers);
  std::ranges::copy_if(read.Numbers, std::inserter(read_lists, read_lists.end()),
                       [&](const std::string& path) { return read.Lists.contains(path); });
  EXPECT_EQ(lists, read_lists) << "Not marked as lists:\n" << NotListed(read_lists, lists);
}

/// The names of an enum's values in their order.
template <class Enum>
std::vector<std::string_view> NamesOf() {
  std::vector<std::string_view> names;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<Enum>>(
      [&](auto value) { names.emplace_back(value.name); });
  return names;
}

TEST(KeyMembers, NameTheKnockoutModelsThatTheLibraryKnows) {
  EXPECT_THAT(host::kKnockoutsModels, testing::ElementsAreArray(NamesOf<KnockoutsModel>()));
  EXPECT_THAT(host::kProgressiveKnockoutsModels, testing::ElementsAreArray(NamesOf<ProgressiveKnockoutsModel>()));
}

}  // namespace
}  // namespace quandrel
