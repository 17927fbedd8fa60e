// Any bytes as the frames of a solution file, in an archive entry whose checksum fits them, behind the spot's own
// header: the frames themselves are read, rather than refused by the archive.
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/delimited_message_util.h>

#include "engine/storage/format/zip_archive.h"
#include "support/fuzz_input.h"
#include "support/saved_spot.h"

using namespace quandrel;

namespace {

std::string FileAround(const MetaDto& header, std::string_view frames) {
  MemoryOutput file;
  std::string head;
  {
    google::protobuf::io::StringOutputStream stream(&head);  // Complete once it is gone.
    google::protobuf::util::SerializeDelimitedToZeroCopyStream(header, &stream);
  }
  file.WriteAt(0, head);
  ZipWriter archive(file, head.size());
  archive.Append(DeflatedChunk::Of(frames, DeflatedChunk::Content::Records));
  archive.Finish();
  return file.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SavedSpot& spot = SavedSpot::Get();
  AllowingRefusal([&] { spot.Load(FileAround(spot.Header(), AsText(data, size))); });
  return 0;
}
