/*
 * Tests how recent entries are grouped under their folders and cut off at a limit. The letter of
 * an entry also serves as its access time in seconds, so the text of a group shows both its
 * members and their order.
 */
#include <map>

#include <gmock/gmock.h>

#include "api/commands/poll_command.h"
#include "engine/history/history_meta.h"

namespace quandrel {
namespace {

/// Entries are named by a letter, and accessed in the order of the alphabet.
class RecentGroupsTest : public testing::Test {
 protected:
  HistoryMeta Entry(char name, const HistoryMeta* parent = nullptr) {
    const HistoryRecord record{.Id = Guid::New(),
                               .Accessed = DateTime::FromUtc(std::chrono::sys_seconds(std::chrono::seconds(name)))};
    names_[record.Id] = name;
    HistoryDescriptor::StaticData data;
    // The parent's id is stored apart from the pointer to the parent, so a test can clear the
    // pointer and keep the id.
    if (parent) data.ParentId = parent->Id();
    return {.State = {.Record = std::make_shared<HistoryRecord>(record),
                      .Data = std::make_shared<HistoryDescriptor::StaticData>(data)},
            .Parent = parent ? std::make_shared<HistoryMeta>(*parent) : nullptr};
  }

  /// As "ab|c|".
  std::string Groups(const std::vector<HistoryMeta>& entries, int limit) {
    std::string text;
    for (const auto& group : GroupRecentEntries(entries, limit)) {
      for (const Guid& id : group.HistoryIds.value()) text += names_.at(id);
      text += '|';
    }
    return text;
  }

 private:
  std::map<Guid, char> names_;
};

TEST_F(RecentGroupsTest, AFolderLeadsItsEntriesAndCountsTowardsTheLimit) {
  const HistoryMeta folder = Entry('z');
  const std::vector entries{Entry('c', &folder), Entry('x'), Entry('a', &folder), folder, Entry('b', &folder)};
  EXPECT_EQ(Groups(entries, 10), "zabc|x|");
  // With 4 places b, the last of the input, is left out. With 3 the folder's group uses them all
  // and x gets none.
  EXPECT_EQ(Groups(entries, 4), "zac|x|");
  EXPECT_EQ(Groups(entries, 3), "zac|");
  EXPECT_EQ(Groups(entries, 1), "z|");
  EXPECT_EQ(Groups(entries, 0), "");
}

TEST_F(RecentGroupsTest, FailedEntriesTakeNoPlaceAndOrphansStayTogether) {
  const HistoryMeta lost = Entry('z');
  std::vector entries{Entry('f'), Entry('b', &lost), Entry('a', &lost)};
  entries[0].Status = HistoryStatus::Failed;
  // Both still carry the id of the same parent, which keeps them in one group. The failed entry
  // comes first, yet both fit within the limit of 2.
  entries[1].Parent = entries[2].Parent = nullptr;
  EXPECT_EQ(Groups(entries, 2), "ab|");
}

}  // namespace
}  // namespace quandrel
