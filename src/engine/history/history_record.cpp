#include "engine/history/history_record.h"

#include <limits>
#include <utility>

#include "domain/json/dto.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/user/history_item.h"
#include "utilities/text/formatting.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

/// Copies the members that a record and an item hold alike, in either direction.
template <class To, class From>
To CopyPlainMembers(const From& from) {
  return {.Id = from.Id,
          .ParentId = from.ParentId,
          .SourceId = from.SourceId,
          .Created = from.Created,
          .CreatedSource = from.CreatedSource,
          .Calculated = from.Calculated,
          .Accessed = from.Accessed,
          .AccessedSource = from.AccessedSource,
          .Frozen = from.Frozen,
          .TreeSize = from.TreeSize,
          .MemoryRequired = from.MemoryRequired,
          .Name = from.Name,
          .ErrorCode = from.ErrorCode};
}

std::optional<CompoundTaskKey> ReadKey(const std::optional<std::string>& text, const QuandrelSettings& settings) {
  std::optional<CompoundTaskKeyDto> dto = FromJsonText<CompoundTaskKeyDto>(text.value_or(""));
  if (!dto) return std::nullopt;
  CompoundTaskKey key = CompoundTaskKey::FromDto(*std::move(dto));
  key.Validate(settings);
  return key;
}

std::string WriteKey(const std::optional<CompoundTaskKey>& key) { return key ? ToJsonText(key->ToDto()) : ""; }

std::string WithSource(DateTime moment, const std::optional<std::string>& source) {
  return moment.ToString() + " [" + source.value_or("") + "]";
}

}  // namespace

HistoryRecord HistoryRecord::Create(HistoryRecordType type, const std::optional<std::string>& source, DateTime now) {
  return {.Id = Guid::New(),
          .Created = now,
          .CreatedSource = source,
          .Calculated = now,
          .Accessed = now,
          .AccessedSource = source,
          .Frozen = now,
          .Type = type};
}

HistoryRecord HistoryRecord::FromHistoryItem(const HistoryItemDto& item, const QuandrelSettings& settings) {
  constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
  auto record = CopyPlainMembers<HistoryRecord>(item);
  record.Key = ReadKey(item.Key, settings);
  record.NormalizedKey = ReadKey(item.NormalizedKey, settings);
  if (item.IpEv || item.OopEv) record.Evs = {item.IpEv.value_or(kMissing), item.OopEv.value_or(kMissing)};
  record.Type = EnumNameMap<HistoryRecordType>::TryParse(item.Type).value_or(HistoryRecordType::Normal);
  record.LazyLoad = item.LazyLoad.value_or(false);
  record.Stored = item.Stored;
  return record;
}

HistoryItemDto HistoryRecord::ToHistoryItem() const {
  auto item = CopyPlainMembers<HistoryItemDto>(*this);
  item.Key = WriteKey(Key);
  item.NormalizedKey = WriteKey(NormalizedKey);
  if (Evs) {
    item.IpEv = Evs->IP;
    item.OopEv = Evs->OOP;
  }
  item.Type = ToStringSafe(Type);
  item.LazyLoad = LazyLoad;
  return item;
}

std::string HistoryRecord::ToString() const {
  return RecordText("HistoryRecord")
      .Add("Id", Id)
      .Add("ParentId", ParentId)
      .Add("SourceId", SourceId)
      .Add("Created", Created)
      .Add("CreatedSource", CreatedSource)
      .Add("Calculated", Calculated)
      .Add("Accessed", Accessed)
      .Add("AccessedSource", AccessedSource)
      .Add("Frozen", Frozen)
      .Add("Key", Key)
      .Add("NormalizedKey", NormalizedKey)
      .Add("TreeSize", TreeSize)
      .Add("MemoryRequired", MemoryRequired)
      .Add("Evs", Evs)
      .Add("Name", Name)
      .Add("Type", ToStringSafe(Type))
      .Add("LazyLoad", LazyLoad)
      .Add("ErrorCode", ErrorCode)
      .ToString();
}

std::string HistoryRecord::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("HistoryRecord", indent)
      .Append(Id, "Id")
      .Append(ParentId, "ParentId")
      .Append(WithSource(Created, CreatedSource), "Created")
      .Append(Calculated, "Calculated")
      .Append(WithSource(Accessed, AccessedSource), "Accessed")
      .Append(Frozen, "Frozen")
      .Append(TreeSize, "TreeSize")
      .Append(MemoryRequired ? std::optional(ToSizeString(*MemoryRequired)) : std::nullopt, "MemoryRequired")
      .Append(Evs, "Evs")
      .Append(Key, "Key")
      .Append(NormalizedKey, "NormalizedKey")
      .Append(Name, "Name")
      .Append(Type, "Type")
      .Append(LazyLoad, "LazyLoad")
      .Append(ErrorCode, "ErrorCode")
      .ToString();
}

}  // namespace quandrel
