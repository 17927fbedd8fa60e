/*
 * Pins the Protobuf schema by its size and by the exact bytes of a few messages, so a change that
 * would alter stored or exchanged data fails here.
 */
#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "Proto/Domain.pb.h"

namespace {

using namespace std::string_literals;

TEST(Schema, KeepsItsShape) {
  google::protobuf::FileDescriptorProto file;
  MetaDto::descriptor()->file()->CopyTo(&file);

  EXPECT_EQ(file.name(), "Proto/Domain.proto");
  EXPECT_EQ(file.message_type_size(), 51);
  EXPECT_EQ(file.enum_type_size(), 3);
  EXPECT_EQ(file.ByteSizeLong(), 6004);
}

TEST(Schema, WritesTheBytesThatFilesAndPeersExpect) {
  MetaDto meta;
  meta.set_compressed(true);
  meta.set_iduser(-1);
  // A negative number takes ten bytes as a varint, hence the long tail for -1.
  EXPECT_EQ(meta.SerializeAsString(), "\x48\x01\x70\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01");

  // An optional field is written even at its default.
  StreetContainerDto container;
  container.set_owner(IP);
  // The s suffix keeps the zero byte, where a plain literal would end.
  EXPECT_EQ(container.SerializeAsString(), "\x10\x00"s);

  ExploitabilityDto exploitability;
  exploitability.set_ipev(0);
  EXPECT_EQ(exploitability.SerializeAsString(), "\x21" + std::string(8, '\0'));
}

}  // namespace
