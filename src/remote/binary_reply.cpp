/*
 * Splits a binary reply into its session and its payload, and parses the messages they hold.
 * `BinaryReply::Read` takes the head off the front and decodes it at once, while the payload stays
 * an unparsed view until `ParsePayload` is called. The body's bytes must therefore stay alive and
 * unchanged until then.
 */
#include "remote/binary_reply.h"

#include <cstdint>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/logging.h>

#include "Proto/Domain.pb.h"
#include "domain/json/dto.h"

namespace quandrel {
namespace {

/// Removes the length, and as many bytes as it says, from the front of `body`.
std::string_view TakeDelimited(std::string_view& body) {
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const uint8_t*>(body.data()),
                                               static_cast<int>(body.size()));
  uint32_t length = 0;
  // Reading the varint moves the position past it, so the length is compared with what is left. In
  // a body of 10 bytes with a one-byte length, 9 is accepted and leaves an empty payload, while 10
  // is refused.
  if (!input.ReadVarint32(&length) || length > body.size() - input.CurrentPosition()) {
    throw InvalidProtocolBufferException("The reply ends before its session does");
  }
  const std::string_view message = body.substr(input.CurrentPosition(), length);
  body.remove_prefix(input.CurrentPosition() + message.size());
  return message;
}

}  // namespace

void ParseMessage(std::string_view bytes, google::protobuf::MessageLite& message, std::string_view source) {
  const google::protobuf::LogSilencer silencer;  // Protobuf would report bad UTF-8 on the host's stderr.
  if (!message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    throw InvalidProtocolBufferException(std::string(source) + " holds no valid " + message.GetTypeName());
  }
}

BinaryReply BinaryReply::Read(std::string_view body) {
  SessionJson head;
  // Also moves the start of `body` past the head; the return below relies on that to pass on the
  // payload alone.
  ParseMessage(TakeDelimited(body), head, "The reply");
  const Json session = Json::ParseNode(head.json()).value_or(Json());
  return {FromJson<std::optional<quandrel::Session>>(session), body};
}

void BinaryReply::ParsePayload(google::protobuf::MessageLite& message) const {
  ParseMessage(Payload, message, "The reply");
}

}  // namespace quandrel
