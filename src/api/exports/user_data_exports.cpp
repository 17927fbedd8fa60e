// The user's stored data lies with the internal API, so these go straight to its client.

#include "api/exports/invocation.h"
#include "domain/user/poker_network.h"
#include "domain/user/user_content.h"
#include "quandrel.h"
#include "remote/internal_api_client.h"

using namespace quandrel;

namespace {

using Client = QuandrelInternalApiClient;

/// Resolves the session, then runs `request(client, session id)`.
template <class Request>
char16_t* Forward(const char16_t* session, Request request) {
  // The session is resolved before `request` runs, so an argument that a request reads inside its
  // lambda is read second. With an unknown session and a malformed tournament id, the host gets
  // the 403 of the session and the id is never looked at.
  return InvokeWithSession(
      session, [&](QuandrelApi& api, const Session& user) { return request(*api.Services().Client, user.Id); });
}

}  // namespace

char16_t* GetAllUserContents(const char16_t* session) {
  return Forward(session, [](const Client& client, const Guid& user) { return client.GetAllUserContents(user); });
}

char16_t* UpsertUserContent(const char16_t* name, const char16_t* content_type, const char16_t* content,
                            const char16_t* session) {
  return Invoke([&](QuandrelApi& api) {
    // These texts are read before the session, which is why this export does not use `Forward`: a
    // text that is not well-formed UTF-16 fails first, even when the session is bad too. A null
    // pointer is no failure here and goes to the client as an absent value.
    const auto name_text = ReadText(name), type_text = ReadText(content_type), content_text = ReadText(content);
    // Nothing is returned from the lambda, so `Invoke` takes its void branch and the envelope has
    // no content.
    api.Services().Client->UpsertUserContent(name_text, type_text, content_text, ResolveSession(api, session).Id);
  });
}

char16_t* DeleteUserContent(const char16_t* name, const char16_t* content_type, const char16_t* session) {
  return Invoke([&](QuandrelApi& api) {
    const auto name_text = ReadText(name), type_text = ReadText(content_type);
    api.Services().Client->DeleteUserContent(name_text, type_text, ResolveSession(api, session).Id);
  });
}

char16_t* GetAllTournaments(const char16_t* session) {
  return Forward(session, [](const Client& client, const Guid& user) { return client.GetAllTournaments(user); });
}

char16_t* UpsertTournament(const char16_t* tournament_json, const char16_t* session) {
  return Forward(session, [&](const Client& client, const Guid& user) {
    // A null or empty text becomes an absent record and is handed to the client as such; unlike
    // `InvokeWithInput`, nothing here requires it to be present.
    return client.UpsertTournament(ReadJson<TournamentDto>(tournament_json), user);
  });
}

char16_t* DeleteTournament(const char16_t* tournament_id, const char16_t* session) {
  return Forward(session,
                 [&](const Client& client, const Guid& user) { client.DeleteTournament(ReadId(tournament_id), user); });
}

char16_t* GetBlinds(const char16_t* tournament_id, const char16_t* session) {
  return Forward(session,
                 [&](const Client& client, const Guid& user) { return client.GetBlinds(ReadId(tournament_id), user); });
}

char16_t* UpsertBlind(const char16_t* blind_json, const char16_t* session) {
  return Forward(session, [&](const Client& client, const Guid& user) {
    return client.UpsertBlind(ReadJson<BlindStructureTournamentDto>(blind_json), user);
  });
}

char16_t* DeleteBlind(int32_t blind_id, const char16_t* session) {
  // The id is a plain number with nothing to parse, so only the session can be refused before the
  // client is called.
  return Forward(session, [&](const Client& client, const Guid& user) { client.DeleteBlind(blind_id, user); });
}

char16_t* GetAllNetworksAsync() {
  // The one export here without a session. It still starts the library if it is the first call,
  // and despite the name it runs on the host's thread like the others.
  return Invoke([](QuandrelApi& api) { return api.Services().Client->GetAllNetworks(); });
}
