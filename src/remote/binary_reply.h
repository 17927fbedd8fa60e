#pragma once

#include <optional>
#include <string_view>

#include "domain/user/session.h"
#include "utilities/failure.h"

namespace google::protobuf {
class MessageLite;
}

namespace quandrel {

/// Bytes that should hold a message of the schema are cut short or malformed.
struct InvalidProtocolBufferException : Failure {
  using Failure::Failure;
};

/// Raises `InvalidProtocolBufferException`, whose text starts with `source`, and prints nothing.
void ParseMessage(std::string_view bytes, google::protobuf::MessageLite& message, std::string_view source);

/// A binary reply of the internal API: a varint length, a `SessionJson` of that length, then the payload to the end.
struct BinaryReply {
  std::optional<quandrel::Session> Session;
  std::string_view Payload;  ///< Points into the body.

  static BinaryReply Read(std::string_view body);

  void ParsePayload(google::protobuf::MessageLite& message) const;
};

}  // namespace quandrel
