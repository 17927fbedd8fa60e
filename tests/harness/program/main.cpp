// The process into which tests load the library: `test-host LIBRARY`. Its standard input is a listening socket, and it
// makes each call that arrives there on a thread of its own. On SIGTERM it returns from main, whatever is under way.
// The call "dlclose" is no export: the host closes the library, as a host does that is done with it, and opens it again
// for the calls that follow. It must not come while another call is under way.

#include <dlfcn.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <thread>
#include <type_traits>

#include "harness/export_list.h"
#include "harness/wire.h"

namespace quandrel::harness {
namespace {

[[noreturn]] void Die(const std::string& reason) {
  std::fprintf(stderr, "test-host: %s\n", reason.c_str());
  std::_Exit(EXIT_FAILURE);
}

std::string Ascii(const Text& text) { return {text.value().begin(), text.value().end()}; }

const char* library_path = nullptr;
std::atomic<void*> library = nullptr;

void Open() {
  library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
  if (!library) Die(dlerror());
}

char16_t* Reopen() {
  if (dlclose(library) != 0) Die(dlerror());
  Open();
  return static_cast<char16_t*>(std::calloc(1, sizeof(char16_t)));
}

template <class Parameter>
Parameter Convert(const Text& argument) {
  if constexpr (std::is_pointer_v<Parameter>) {
    return argument ? argument->c_str() : nullptr;
  } else {
    return static_cast<Parameter>(std::stoi(Ascii(argument)));
  }
}

template <class... Parameters>
char16_t* Apply(char16_t* (*function)(Parameters...), std::span<const Text> arguments) {
  if (arguments.size() != sizeof...(Parameters)) Die("wrong number of arguments");
  return [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
    return function(Convert<Parameters>(arguments[kIndex])...);
  }
  (std::index_sequence_for<Parameters...>());
}

char16_t* Call(const std::string& name, std::span<const Text> arguments) {
  if (name == "dlclose") return Reopen();
  void* const function = dlsym(library, name.c_str());
#define CALL_IF_NAMED(Export) \
  if (function && name == #Export) return Apply(reinterpret_cast<decltype(&Export)>(function), arguments);
  QUANDREL_EXPORTS(CALL_IF_NAMED)
  Die("there is no function " + name);
}

void Answer(const Descriptor& connection) {
  const std::vector<Text> request = Receive(connection);
  if (request.empty()) return;
  char16_t* const reply = Call(Ascii(request[0]), std::span(request).subspan(1));
  const TextView text = reply ? TextView(reply) : std::nullopt;
  Send(connection, std::span(&text, 1));
  std::free(reply);
}

[[noreturn]] void Serve() {
  while (true) {
    Descriptor connection(accept(STDIN_FILENO, nullptr, nullptr));
    if (connection.Number() >= 0) std::thread(Answer, std::move(connection)).detach();
  }
}

}  // namespace
}  // namespace quandrel::harness

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");  // As desktop applications do.

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Under a limit on the size of files, a write that crosses it then fails as on a full disk, and the process lives.
  std::signal(SIGXFSZ, SIG_IGN);

  quandrel::harness::library_path = argc == 2 ? argv[1] : "libquandrel.so";
  quandrel::harness::Open();
  std::thread(quandrel::harness::Serve).detach();

  int received = 0;
  sigwait(&stop, &received);
}
