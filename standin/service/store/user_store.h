#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/user/history_item.h"
#include "domain/user/session.h"
#include "domain/user/tournament.h"
#include "domain/user/user_content.h"
#include "service/store/database.h"
#include "service/store/listing.h"

namespace quandrel {

/// The users and all that they keep with the service. `user` is a `VelboUser::IdUser`, and no operation reaches another
/// user's data. Lists are oldest first. Deleting what is not there succeeds, since the client repeats requests.
///
/// The listings of contents, tournaments and blind levels are appended to a text as JSON arrays within
/// `service_limits::kMaxListingBytes`; a record that does not fit is listed without its text (see there). A content or
/// a tournament is refused before it is stored when the listing would then hold it, or another that it holds whole,
/// without its text.
class UserStore {
 public:
  explicit UserStore(const std::filesystem::path& file);

  /// Made on first use, and the same ever after.
  Session SessionOf(const std::string& email);

  /// A content is known by its name and type, which must be UTF-8 texts without NUL. Replacing it keeps its id and
  /// creation date.
  void UpsertContent(int user, const std::string& name, const std::string& type, const std::string& content);
  void DeleteContent(int user, const std::string& name, const std::string& type);
  void ListContents(int user, std::string& out);

  /// An item's `Stored` is the moment at which the service first stored it, whatever `item` says; an item stored before
  /// the service kept that moment is listed with its `Created` there.
  void UpsertHistoryItem(int user, const HistoryItemDto& item);
  /// These append the JSON array of the items, which is written an item at a time: a history of many batches is long.
  void ListHistoryItems(int user, std::string& out);
  void ListHistoryItemsByParent(int user, const Guid& parent, std::string& out);

  /// A tournament without an id gets one. Its `BlindStructures`, when present, replace the stored ones.
  TournamentDto UpsertTournament(int user, TournamentDto tournament);
  /// Its blinds go with it.
  void DeleteTournament(int user, const Guid& id);
  void ListTournaments(int user, std::string& out);

  /// Adds the blind under a new id unless the user has one with its id. Its tournament must be stored, and is refused
  /// as a tournament is when the listing of tournaments would then hold it, or another, without its text.
  BlindStructureTournamentDto UpsertBlind(int user, BlindStructureTournamentDto blind);
  void DeleteBlind(int user, int id);
  void ListBlinds(int user, const Guid& tournament, std::string& out);

 private:
  /// Id, name, type, creation date and text of each content, oldest first, with its stub.
  void EachContent(int user, const std::function<void(std::span<const std::string_view>, const std::string&)>& take);
  /// What each content takes in a listing, oldest first. The place of the one named `name` and `type`, if any, goes to
  /// `at`.
  std::vector<Listing::Size> ContentSizes(int user, const std::string& name, const std::string& type, size_t& at);
  /// Runs `measure` outside the writers' turn, since it may read much, and then `write` in a turn of its own, provided
  /// that the records whose changes `counts` counts are still those that the user had while measured; otherwise
  /// measures again.
  void WriteMeasured(int user, std::string_view counts, const std::function<void()>& measure,
                     const std::function<void()>& write);
  /// Each tournament with its blinds, oldest first, and its text.
  void EachTournament(int user, const std::function<void(const TournamentDto&, const std::string&)>& take);

  /// What a tournament takes in a listing, its record apart from its blinds, so that a change of its blinds is measured
  /// without reading it again.
  struct TournamentSize {
    Guid Id;
    size_t RecordBytes = 0;  ///< With no blinds.
    size_t BlindBytes = 0;   ///< Of its blinds together, without separators.
    size_t Blinds = 0;

    void Add(const BlindStructureTournamentDto& blind);
    void Remove(const BlindStructureTournamentDto& blind);
    Listing::Size InListing() const;
  };
  /// What each tournament takes, oldest first.
  std::vector<TournamentSize> TournamentSizes(int user);
  /// As the listing of tournaments requires of a change to the one at `changed` of `after`.
  static void RequireTournamentListable(std::span<const TournamentSize> before, std::span<const TournamentSize> after,
                                        size_t changed);
  std::vector<BlindStructureTournamentDto> Blinds(int user, const Guid& tournament);
  size_t Count(const char* sql, std::initializer_list<Database::Parameter> parameters);
  /// The items in the rows' first column, each with its `Stored`.
  void ListHistory(const char* sql, std::initializer_list<Database::Parameter> parameters, std::string& out);

  void ReplaceBlinds(int user, const TournamentDto& tournament);
  /// As `UpsertBlind`, within the caller's transaction and without measuring.
  BlindStructureTournamentDto StoreBlind(int user, BlindStructureTournamentDto blind);
  TournamentDto WithStoredBlinds(int user, TournamentDto tournament);

  Database database_;
};

}  // namespace quandrel
