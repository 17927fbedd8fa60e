/*
 * Checks that the client refuses replies that are too large without first taking them into memory,
 * and that it still reads the largest listings whole. The client runs in a forked child with a
 * capped address space, so that a reply held whole fails there and not in the test runner. The
 * child waits for a text on a pipe, which lets the parent fork first and start the threaded server
 * afterwards. It then sends its findings back as text, and the parent compares them.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <zlib.h>

#include "Proto/Domain.pb.h"
#include "domain/errors/http_response_exception.h"
#include "domain/task/solver_task_dto.h"
#include "domain/user/poker_network.h"
#include "domain/user/service_limits.h"
#include "domain/user/tournament.h"
#include "domain/user/user_content.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "remote/scripted_server.h"
#include "support/local_service.h"
#include "support/sanitizers.h"

namespace quandrel {
namespace {

using testing::HasSubstr;
using Server = ScriptedServer;

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kGiB = size_t{1} << 30;

/// `bytes` zeros in gzip, made a megabyte at a time.
std::string GzipOfZeros(size_t bytes) {
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own. Z_RLE looks
  // only for runs of one byte, which is all that zeros need and is quick.
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + 16, 9, Z_RLE);
  std::string zeros(kMiB, '\0');
  std::string packed(kMiB, '\0');
  std::string gzip;
  // The output buffer may fill up before the input is used, so new input is handed over only when
  // avail_in is 0. The loop ends once no zeros are left and the last portion has been taken in.
  for (size_t left = bytes; left > 0 || stream.avail_in > 0;) {
    if (stream.avail_in == 0) {
      stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
      stream.avail_in = static_cast<uInt>(std::min(left, zeros.size()));
      left -= stream.avail_in;
    }
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_NO_FLUSH);
    gzip.append(packed.data(), packed.size() - stream.avail_out);
  }
  // deflate may still hold data after taking all its input, so it is called with fresh output
  // space until it reports the end of the stream.
  for (int result = Z_OK; result != Z_STREAM_END;) {
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    result = deflate(&stream, Z_FINISH);
    gzip.append(packed.data(), packed.size() - stream.avail_out);
  }
  deflateEnd(&stream);
  return gzip;
}

// The steps share one packed text through the pointer. The header makes the client unpack the
// body, so a small transfer turns into a huge reply.
Server::Step Bomb(std::shared_ptr<const std::string> gzip) {
  return [gzip](httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(*gzip, "application/octet-stream");
  };
}

/// `bytes` zeros, written as they are asked for, with their length announced or in chunks.
Server::Step Flood(size_t bytes, bool announced) {
  return [=](httplib::Response& response) {
    const auto chunk = std::make_shared<std::string>(kMiB, '\0');
    const auto write = [=](size_t offset, httplib::DataSink& sink) {
      // A chunked reply has no length, so it ends only when done() is called. With an announced
      // length the library itself stops at that many bytes.
      if (offset >= bytes) {
        sink.done();
        return true;
      }
      // A failed write, as when the client has hung up, returns false and ends the flood early.
      return sink.write(chunk->data(), std::min(chunk->size(), bytes - offset));
    };
    if (announced) {
      response.set_content_provider(bytes, "application/json", [=](size_t offset, size_t, httplib::DataSink& sink) {
        return write(offset, sink);
      });
    } else {
      response.set_chunked_content_provider("application/json", write);
    }
  };
}

// Linux gives these values in kB, so "VmRSS: 1234 kB" becomes 1234 * 1024 = 1263616 bytes. A key
// that is not found gives 0.
size_t StatusValue(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stoul(line.substr(std::strlen(key))) * 1024;
  }
  return 0;
}

/// A child process whose address space may grow by `headroom` at most. It waits for a text, then runs `work` on it
/// and writes back what that gives. Make it while this process has no other thread, as a fork copies only one.
class Child {
 public:
  Child(size_t headroom, const std::function<std::string(const std::string&)>& work) {
    if (pipe(to_child_) != 0 || pipe(from_child_) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    id_ = fork();
    if (id_ != 0) {
      close(to_child_[0]);
      close(from_child_[1]);
      return;
    }
    // The child has to close its own copy of the writing end, or its ReadAll would never see the
    // end of the text.
    close(to_child_[1]);
    close(from_child_[0]);
    // The limit covers the whole address space, including what the fork inherited, so the headroom
    // is added to the present size. An allocation beyond it fails with an exception, which ends up
    // in the text as "failed: ".
    const rlim_t most = StatusValue("VmSize:") + headroom;
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
    std::string text;
    try {
      text = work(ReadAll(to_child_[0]));
    } catch (const std::exception& error) {
      text = std::string("failed: ") + error.what();
    }
    (void)!write(from_child_[1], text.data(), text.size());
    // _exit skips the destructors of static objects and the flushing of stdio buffers that were
    // copied from the parent.
    _exit(0);
  }

  ~Child() {
    // After Run the id is 0, and after a failed fork it is -1. kill would take either as a whole
    // group of processes.
    if (id_ <= 0) return;
    kill(id_, SIGKILL);
    waitpid(id_, nullptr, 0);
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// What the child wrote, or how it ended.
  std::string Run(const std::string& given) {
    (void)!write(to_child_[1], given.data(), given.size());
    // Closing the pipe marks the end of the text and lets the child start its work, so Run can be
    // called only once.
    close(to_child_[1]);
    // Reading comes before waiting, since a child with more text than the pipe holds would block
    // in its write and never exit.
    std::string text = ReadAll(from_child_[0]);
    int status = 0;
    waitpid(std::exchange(id_, 0), &status, 0);
    if (!WIFEXITED(status)) text += " ended by signal " + std::to_string(WTERMSIG(status));
    return text;
  }

 private:
  static std::string ReadAll(int end) {
    std::string text;
    std::array<char, 4096> buffer;
    for (ssize_t size = 0; (size = read(end, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), size);
    return text;
  }

  int to_child_[2] = {-1, -1};
  int from_child_[2] = {-1, -1};
  pid_t id_ = 0;
};

/// Under the sanitizers freed memory is held back on purpose, so there the resident memory tells nothing.
constexpr bool kResidentMemoryCounts = !kIsSanitized;

// The child has to be made before the server, which starts a thread. The 1.5 GiB of zeros exceed
// the child's 1 GiB of headroom, so unpacking them whole could not succeed.
TEST(ReplyLimit, AReplyThatSwellsOrFloodsIsRefusedAtOnceAndTakesLittleMemory) {
  const auto bomb = std::make_shared<const std::string>(GzipOfZeros(kGiB + kGiB / 2));
  ASSERT_LT(bomb->size(), 2 * kMiB);
  const Guid session = Guid::New();
  Child child(kGiB, [&](const std::string& address) {
    const QuandrelInternalApiClient client(address, std::make_shared<CurlTransport>(), Clock::System());
    const std::pair<std::string, std::function<void()>> calls[] = {
        {"GetAllUserContents", [&] { client.GetAllUserContents(session); }},
        {"GetAllNetworks", [&] { client.GetAllNetworks(); }},
        {"GetAllTournaments", [&] { client.GetAllTournaments(session); }},
        {"GetStaticBuilders", [&] { client.GetStaticBuilders({SolverTaskDto{.Flop = "AhKd2c"}}, session); }},
    };
    std::ofstream("/proc/self/clear_refs") << "5";  // So that the peak starts from now.
    const size_t before = StatusValue("VmRSS:");
    std::string text;
    // The calls run in the order of the server's script, so each meets the reply meant for it.
    // Only an HttpResponseException is noted here. Another exception leaves the work and replaces
    // the whole text.
    for (const auto& [name, call] : calls) {
      try {
        call();
        text += name + " succeeded\n";
      } catch (const HttpResponseException& error) {
        text += fmt::format("{} {} {}: {}\n", name, error.StatusCode, error.Content.ErrorCode.value_or(""),
                            error.Content.Message.value_or(""));
      }
    }
    return text + fmt::format("grew by {} MiB\n", (StatusValue("VmHWM:") - before) / kMiB);
  });
  // The last flood announces its 1.5 GiB. Its limit of 1280000000 bytes is itself more than the 1
  // GiB of headroom, so the refusal cannot wait until that much has been collected.
  const Server server({Bomb(bomb), Bomb(bomb), Flood(600 * kMiB, false), Flood(kGiB + kGiB / 2, true)});
  const std::string outcome = child.Run(server.Address());

  const std::string too_large = "400 QD2006: The reply of the Quandrel internal API to ";
  const std::string listing = std::to_string(service_limits::kMaxListingBytes + service_limits::kListingReplyRoom);
  EXPECT_THAT(outcome, HasSubstr("GetAllUserContents " + too_large + "GetAllUserContents is larger than " + listing));
  EXPECT_THAT(outcome, HasSubstr("GetAllNetworks " + too_large + "GetAllNetworks is larger than 67108864 bytes"));
  EXPECT_THAT(outcome, HasSubstr("GetAllTournaments " + too_large + "GetAllTournaments is larger than " + listing));
  EXPECT_THAT(outcome,
              HasSubstr("GetStaticBuilders " + too_large + "GetStaticBuilders is larger than 1280000000 bytes"));
  // The 256 MiB that a listing may take, as its buffer grows, and no more.
  const size_t growth = std::stoul(outcome.substr(outcome.find("grew by ") + 8));
  // With 256 MiB for a listing the bound is 2 * 256 + 64 = 576 MiB, which is less than the 600 MiB
  // flood. Holding that flood whole would show.
  if (kResidentMemoryCounts) {
    EXPECT_LT(growth, 2 * service_limits::kMaxListingBytes / kMiB + 64) << outcome;
  }
  EXPECT_EQ(server.Requests().size(), 4) << "A reply that is too large is not asked for again";
}

TEST(ReplyLimit, TheLibraryListsWhatTheServiceStores) {
  // The service runs inside the child as well, so both sides share the 3 GiB of headroom.
  Child child(3 * kGiB, [](const std::string&) {
    const LocalService service;
    const QuandrelInternalApiClient client(service.Address(), std::make_shared<CurlTransport>(), Clock::System());
    const Guid session = service.SessionOf().Id;
    // The last takes 66 MiB once written.
    const std::pair<std::string, std::string> stored[] = {
        {"small", "before"},
        {"first", std::string(30'000'000, 'a')},
        {"second", std::string(30'000'000, 'b')},
        {"third", std::string(30'000'000, 'c')},
        {"controls", std::string(11 * kMiB, '\x01')},
    };
    for (const auto& [name, content] : stored) client.UpsertUserContent(name, "t", content, session);
    std::string text;
    // The listing carries 90 MB of letters, and 11 MiB of control characters that take six bytes
    // each in JSON. That is about 159 MB, below the limit for listings. Comparing by index also
    // checks that the order of storing is kept.
    const std::vector<QuandrelUserContentDto> listed = client.GetAllUserContents(session).value();
    for (size_t i = 0; i < listed.size(); ++i) {
      text += *listed[i].Name + (listed[i].Content == stored[i].second ? " whole\n" : " changed\n");
    }
    return text;
  });
  EXPECT_EQ(child.Run(""), "small whole\nfirst whole\nsecond whole\nthird whole\ncontrols whole\n");
}

}  // namespace
}  // namespace quandrel
