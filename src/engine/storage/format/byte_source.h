#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "engine/storage/file_system.h"

namespace quandrel {

/// Bytes that are read once, in order. A failure is an `IOException`.
class IByteSource {
 public:
  virtual ~IByteSource() = default;

  /// No more bytes than this are left.
  virtual uint64_t Remaining() const = 0;

  /// Fills all of `target`, which is less than 2 GiB.
  virtual void Read(std::span<char> target) = 0;

  /// Ends the reading, and fails if the bytes were not the ones written, as far as that can be told.
  virtual void Verify() = 0;

  /// Reads a varint, then as many bytes as it says, which are less than 2 GiB. Raises before it reads them when
  /// they are more than `max_length`.
  std::string ReadDelimited(uint64_t max_length = std::numeric_limits<int>::max());
};

/// A length as protobuf writes it, of at most 32 bits.
uint64_t ReadVarint32(IByteSource& source);

/// A file as it is, from some offset on.
class FileSource final : public IByteSource {
 public:
  FileSource(std::shared_ptr<const IInputFile> file, uint64_t offset) : file_(std::move(file)), offset_(offset) {}

  uint64_t Offset() const { return offset_; }

  uint64_t Remaining() const override { return file_->Size() - offset_; }
  void Read(std::span<char> target) override;
  void Verify() override {}

 private:
  std::shared_ptr<const IInputFile> file_;
  uint64_t offset_;
};

}  // namespace quandrel
