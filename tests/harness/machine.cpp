#include "harness/machine.h"

#include <fcntl.h>

#include <fstream>

#include <httplib.h>

#include "domain/json/dto.h"
#include "domain/settings/settings.h"
#include "harness/wire.h"

namespace quandrel::harness {
namespace {

struct ReadyLine {
  std::string Address;
  std::vector<std::string> Sessions;

  BOOST_DESCRIBE_CLASS(ReadyLine, (), (Address, Sessions), (), ())
};

std::string ReadLine(const Descriptor& input) {
  std::string line;
  for (char c = 0; read(input.Number(), &c, 1) == 1 && c != '\n';) line += c;
  return line;
}

}  // namespace

Machine::Machine() {
  for (int user = 0; user < kUsers; ++user) users_.push_back(EmailOf(user));
  for (const auto& folder : {Home(), WorkingFolder(), HostProgram().parent_path()}) create_directory(folder);
  // The address file lies beside the program's real path, so a symbolic link would not do.
  std::filesystem::copy_file(QUANDREL_TEST_HOST, HostProgram());
  StartService();
  WriteAddress(address_);
  WriteSettings(R"({"Quandrel":{"AllowExceptionsReporting":true}})");
}

std::vector<std::filesystem::path> Machine::SavedSolutions() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(StorageFolder())) {
    if (entry.path().extension() == ".slv") files.push_back(entry.path());
  }
  return files;
}

void Machine::WriteSettings(const std::string& text) const {
  std::ofstream(WorkingFolder() / QuandrelSettings::kLocalSettingsFile) << text;
}

void Machine::WriteAddress(const std::string& address) const {
  std::ofstream(HostProgram().parent_path() / QuandrelSettings::kAddressFile) << address;
}

std::string Machine::HistoryItemsOf(int user) const {
  httplib::Client service(address_);
  const httplib::Result reply = service.Get("/QuandrelInternalApi/GetAllHistoryItems?sessionId=" + SessionOf(user));
  if (!reply || reply->status != 200) throw InvalidOperationException("The service did not list the history");
  return reply->body;
}

void Machine::StartService() {
  std::vector<std::string> sessions = Start();
  // Other threads may be reading these while the service restarts.
  if (sessions_.empty()) sessions_ = std::move(sessions);
}

std::vector<std::string> Machine::SwitchDatabase(const std::string& folder, const std::vector<std::string>& users) {
  StopService();
  database_ = folder_.Path() / folder;
  users_ = users;
  return Start();
}

std::vector<std::string> Machine::Start() {
  const std::string port = address_.empty() ? "0" : address_.substr(address_.rfind(':') + 1);
  std::vector<std::string> command{QUANDREL_SERVICE_PROGRAM, "--port", port, "--data", database_};
  for (const std::string& user : users_) command.push_back("--user=" + user);

  int ends[2];
  Checked(pipe2(ends, O_CLOEXEC), "pipe");
  const Descriptor announcement(ends[0]);
  service_.emplace(ChildProcess::Options{.Command = command, .Output = ends[1]});
  close(ends[1]);

  const auto ready = FromJsonText<ReadyLine>(ReadLine(announcement));
  if (!ready) throw InvalidOperationException("The service did not start");
  if (address_.empty()) address_ = ready->Address;
  return ready->Sessions;
}

}  // namespace quandrel::harness
