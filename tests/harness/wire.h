#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a test talks to its host process. Each call is one connection: the function's name and its arguments go one way,
// its reply comes back. Texts travel as they are, so they may be malformed.
namespace quandrel::harness {

/// None stands for a null pointer.
using Text = std::optional<std::u16string>;

class Descriptor {
 public:
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int Number() const { return number_; }

 private:
  int number_;
};

/// Moves all the bytes by `send` or `recv`. False when the other side is gone.
template <class Transfer, class Byte>
bool TransferAll(Transfer transfer, const Descriptor& socket, Byte* bytes, size_t size) {
  while (size > 0) {
    const ssize_t count = transfer(socket.Number(), bytes, size, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= count;
  }
  return true;
}

/// None stands for a null pointer.
using TextView = std::optional<std::u16string_view>;

/// A count, then each text behind its length, which is -1 for none. The texts go as they are, without a copy: a reply
/// may be large.
inline bool Send(const Descriptor& socket, std::span<const TextView> texts) {
  const auto send_number = [&](int64_t number) {
    return TransferAll(send, socket, reinterpret_cast<const char*>(&number), sizeof number);
  };
  if (!send_number(std::ssize(texts))) return false;
  for (const TextView& text : texts) {
    if (!send_number(text ? std::ssize(*text) : -1)) return false;
    const char* const bytes = text ? reinterpret_cast<const char*>(text->data()) : nullptr;
    if (text && !TransferAll(send, socket, bytes, text->size() * sizeof(char16_t))) return false;
  }
  return true;
}

inline bool Send(const Descriptor& socket, const std::vector<Text>& texts) {
  std::vector<TextView> views;
  for (const Text& text : texts) views.push_back(text ? TextView(*text) : std::nullopt);
  return Send(socket, views);
}

/// Empty when the other side is gone.
inline std::vector<Text> Receive(const Descriptor& socket) {
  const auto read = [&](void* target, size_t size) {
    return TransferAll(recv, socket, static_cast<char*>(target), size);
  };
  int64_t count = 0;
  if (!read(&count, sizeof count)) return {};
  std::vector<Text> texts(count);
  for (Text& text : texts) {
    int64_t length = 0;
    if (!read(&length, sizeof length)) return {};
    if (length >= 0 && !read(text.emplace(length, u'\0').data(), length * sizeof(char16_t))) return {};
  }
  return texts;
}

}  // namespace quandrel::harness
