/*
 * Tests of the client that turns solver work into static builders, from the request to the data
 * built out of the reply. The fixture's tests send work over curl to a local service, and
 * `CfrStatic::Build` then makes trees and streets from the builders that come back. Work must
 * carry a session of that service, so the fixture's helper puts one in. Replies with too few or
 * too many builders come from transports put in place of the plain one.
 */
#include "remote/backend_api_client.h"

#include <future>

#include "Proto/Domain.pb.h"
#include "domain/api/solver_tree.h"
#include "domain/errors/http_response_exception.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "remote/mock_transport.h"
#include "static/street/street_locator.h"
#include "support/local_service.h"
#include "support/sample_work.h"
#include "support/throws.h"

namespace quandrel {
namespace {

class Backend : public testing::Test {
 protected:
  /// A fixed turn keeps the streets few.
  std::shared_ptr<const SolverWork> WorkWithBets(std::vector<std::string> sizes, const char* runouts = "Td") const {
    SolverTask task = SampleTask();
    task.Rules = {{.Actions = std::move(sizes)}};
    task.Roots = {.Runouts = runouts};
    return SampleWork(task, service_.SessionOf());
  }

  LocalService service_;
  // Declared after the service, since its initializer reads the service's address.
  const BackendApiClient backend_{std::make_shared<QuandrelInternalApiClient>(
      service_.Address(), std::make_shared<CurlTransport>(), Clock::System())};
};

TEST_F(Backend, BuildsStaticDataThatAgreesWithTheHostsTree) {
  // The `#` leaves the turn open, which the lookups of Th and Ts below need.
  const auto cfr_static = backend_.BuildStatic(WorkWithBets({"50%"}, "#"));
  const CfrStaticBuilder& builder = *cfr_static->GetBuilder();
  const SolverTreeDto shown = builder.TreeDtoFactory();

  EXPECT_EQ(shown.TreeSize, cfr_static->Tree().Count());
  EXPECT_EQ(shown.MemoryRequired, builder.SizeOf);
  // Equal counts would still let nodes trade places, so each is looked up by its id and must have
  // the same index.
  for (const auto& node : shown.Nodes.value())
    EXPECT_EQ(cfr_static->Tree().MetaByKey(node->NodeId)->Index, node->Index);
  EXPECT_EQ(builder.PocketsDecoder->Pockets.IP.size(), 10);
  EXPECT_EQ(cfr_static->Locate(Runouts::Parse("Th")).Runouts, cfr_static->Locate(Runouts::Parse("Ts")).Runouts);
  // This compares pointers: the data's own builder must lead back to this very object, not to an
  // equal copy.
  EXPECT_EQ(CfrStatic::Build(cfr_static->ToBuilder()), cfr_static);
}

TEST_F(Backend, SharesStreetsBetweenTheBuildersOfAReplyWithoutKeepingThem) {
  const auto builders = backend_.GetStaticBuilders({{WorkWithBets({}), WorkWithBets({"50%"}), WorkWithBets({}, "3h")}});
  ASSERT_EQ(builders.size(), 3);
  EXPECT_LT(builders[0]->Tree().Count(), builders[1]->Tree().Count());

  // A weak pointer sees the flop go without keeping it alive itself.
  std::weak_ptr<const StreetMeta> flop;
  {
    auto concurrent = std::async(std::launch::async, [&] { return CfrStatic::Build(builders[1]); });
    const auto first = CfrStatic::Build(builders[0]);
    // Both results are still held here, so equal addresses mean one shared object and not memory
    // used again.
    EXPECT_EQ(&concurrent.get()->Streets(), &first->Streets());
    EXPECT_NE(CfrStatic::Build(builders[2])->Streets().Find(Runouts::Parse("3h")), nullptr);
    flop = first->Streets().Root().Meta;
  }
  // The builders are still in scope, so this shows that they do not hold the streets once the
  // built data is gone.
  EXPECT_TRUE(flop.expired());
}

TEST_F(Backend, BuildsAgainAfterACancellation) {
  const auto builder = backend_.GetStaticBuilder(WorkWithBets({}));
  const ControlTokenSource source;
  // Cancelled before the build starts; the same builder must then still serve a build without a
  // token.
  source.Cancel();
  EXPECT_THROW(CfrStatic::Build(builder, source.Token()), OperationCanceledException);
  EXPECT_NE(CfrStatic::Build(builder), nullptr);
}

TEST_F(Backend, PassesOnWhatStopsARequest) {
  EXPECT_TRUE(backend_.GetStaticBuilders({}).empty());
  EXPECT_THROW(backend_.BuildStatic(WorkWithBets({"plenty"})), HttpResponseException);
  EXPECT_THAT([&] { backend_.BuildStatic(SampleWork()); }, FailsWith("work.Session"));
}

TEST(BackendReply, HoldsABuilderForEachWork) {
  const auto transport = std::make_shared<MockTransport>();
  const BackendApiClient backend{
      std::make_shared<QuandrelInternalApiClient>("http://host", transport, Clock::System())};
  // A list of characters, because a plain literal would end at the zero byte and lose it.
  const std::string no_session = {'\x02', '\x0A', '\x00'};  // A length, then a session message with empty text.
  EXPECT_CALL(*transport, Send).WillOnce(testing::Return(Ok(no_session)));
  // The session is given so that the failure comes from the count, one work against no builders,
  // and not from a missing session.
  EXPECT_THAT([&] { backend.GetStaticBuilder(SampleWork(SampleTask(), Session{.Id = Guid::New()})); },
              FailsWith("CfrStaticBuilder.Count"));
}

/// The service's replies, with one more builder than was asked for after those of a binary reply.
class OneBuilderMore final : public HttpTransport {
 public:
  HttpResponse Send(const HttpRequest& request, std::stop_token stop) override {
    HttpResponse response = network_.Send(request, stop);
    if (request.Url.find("GetStaticBuilders") == std::string::npos) return response;
    CfrStaticBuilderDtoArray extra;
    extra.add_cfrstaticbuilder();  // Not even a builder that could be read.
    // Protobuf messages laid end to end parse as one with their repeated fields joined, so a reply
    // to one work now holds two builders.
    response.Content.Bytes += extra.SerializeAsString();
    return response;
  }

 private:
  CurlTransport network_;
};

TEST_F(Backend, ReadsAsManyBuildersAsThereAreWorks) {
  const BackendApiClient longer{std::make_shared<QuandrelInternalApiClient>(
      service_.Address(), std::make_shared<OneBuilderMore>(), Clock::System())};
  const auto work = WorkWithBets({"50%"});
  const auto builder = longer.GetStaticBuilder(work);
  EXPECT_EQ(builder->Tree().Count(), backend_.GetStaticBuilder(work)->Tree().Count());
  EXPECT_NE(CfrStatic::Build(builder), nullptr);
}

TEST_F(Backend, GivesEachBuilderOfAReplyItsOwnPockets) {
  const auto work_with_ranges = [&](const char* ip, const char* oop) {
    SolverTask task = SampleTask("2c7c9c", ip, oop);
    task.Roots = {.Runouts = "Td"};
    return SampleWork(task, service_.SessionOf());
  };
  // AA is 6 combinations, but AA,KK,QQ,AKs is 6 + 6 + 6 + 4 = 22, so pockets carried over from the
  // first builder would show in the second.
  const auto narrow = work_with_ranges("AA", "KK"), wide = work_with_ranges("AA,KK,QQ,AKs", "KK,JJ,T9s");
  const auto builders = backend_.GetStaticBuilders({{narrow, wide}});
  ASSERT_EQ(builders.size(), 2);
  const auto first = CfrStatic::Build(builders[0]);  // Its streets are there for the second to share.
  for (size_t i = 0; i < builders.size(); ++i) {
    // The same work asked for by itself is the measure for its builder in the joint reply.
    const auto alone = backend_.GetStaticBuilder(i == 0 ? narrow : wide);
    EXPECT_EQ(builders[i]->PocketsDecoder->Pockets, alone->PocketsDecoder->Pockets) << i;
    const auto built = CfrStatic::Build(builders[i]), built_alone = CfrStatic::Build(alone);
    const Street& flop = built->Streets().Streets().front();
    const Street& flop_alone = built_alone->Streets().Streets().front();
    for (const Owner owner : kOwners) {
      EXPECT_TRUE(std::ranges::equal(flop.Pockets(owner), flop_alone.Pockets(owner))) << i;
    }
  }
}

}  // namespace
}  // namespace quandrel
