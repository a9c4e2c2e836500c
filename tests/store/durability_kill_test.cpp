// An order whose creation was answered must survive the process being killed
// the next instant. The test runs this same program as a child that creates
// orders through the command body and reports each answer; the parent kills
// it with SIGKILL right after an answer and then reopens the file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "store_fixture.hpp"

extern char** environ;

namespace cvl {
namespace {

constexpr const char* kChildDirVariable = "CVL_DURABILITY_CHILD_DIR";

// The child: creates orders through the command body and reports each
// answer on standard output until it is killed (or a minute has passed).
void create_orders_until_killed(const char* dir) {
  CommandRegistry registry(host_command_table());
  register_store_commands(registry);
  ManagedStates states;
  auto db = open_local_database(dir);
  if (!db) return;
  states.manage(std::make_shared<DbState>(*db));
  auto entry = registry.find("create_order_local_first");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
    json order = {{"id", ""},
                  {"items", json::array({{{"product_id", "p"}, {"quantity", 1}}})},
                  {"total", i},
                  {"status", "Pending"}};
    CommandContext ctx(*entry->row, {{"order", order}}, &states, nullptr, "main");
    auto answer = (*entry->body)(ctx);
    std::string line = answer ? "ANSWER " + answer->dump() + "\n" : "ERROR " + answer.error() + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
  }
}

// Started with the variable set, this program is the child and never reaches
// the test runner.
const bool kIsChild = [] {
  const char* dir = std::getenv(kChildDirVariable);
  if (dir == nullptr) return false;
  create_orders_until_killed(dir);
  ::_exit(0);
}();

std::vector<json> read_answers_then_kill(pid_t child, int fd, std::size_t wanted) {
  std::vector<json> answers;
  std::string buffer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answers.size() < wanted && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t eol; (eol = buffer.find('\n')) != std::string::npos; buffer.erase(0, eol + 1)) {
      std::string line = buffer.substr(0, eol);
      if (line.rfind("ANSWER ", 0) == 0) answers.push_back(json::parse(line.substr(7)));
      if (line.rfind("ERROR ", 0) == 0) ADD_FAILURE() << line;
      // Kill the very moment the wanted answer has arrived.
      if (answers.size() == wanted) {
        ::kill(child, SIGKILL);
        break;
      }
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  return answers;
}

TEST(Durability, AnsweredOrdersSurviveSigkill) {
  testing::TempFolder dir;
  // Prepare the environment before fork: only exec follows in the child.
  std::string variable = std::string(kChildDirVariable) + "=" + dir.path().string();
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(variable.data());
  env.push_back(nullptr);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    char* argv[] = {const_cast<char*>("test_store"), nullptr};
    ::execve("/proc/self/exe", argv, env.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  auto answers = read_answers_then_kill(child, fds[0], 40);
  ::close(fds[0]);
  ASSERT_EQ(answers.size(), 40u);

  auto db = testing::open_migrated(dir.path());
  for (const auto& a : answers) {
    auto row = db.query_one("SELECT order_number FROM orders WHERE id = ?1", {a["order_id"].get<std::string>()});
    ASSERT_TRUE(row.ok()) << a.dump();
    EXPECT_EQ(row->text("order_number"), a["order_number"].get<std::string>());
    auto item = db.query_one("SELECT COUNT(*) AS n FROM sync_queue WHERE entity_id = ?1 AND action = 'create'",
                             {a["order_id"].get<std::string>()});
    EXPECT_EQ(item->integer("n"), 1) << a.dump();
  }
  // Whatever was in flight at the kill is either wholly there or wholly absent.
  EXPECT_EQ(db.query_one("SELECT COUNT(*) AS n FROM orders")->integer("n"),
            db.query_one("SELECT COUNT(*) AS n FROM sync_queue")->integer("n"));
  EXPECT_EQ(db.query_one("PRAGMA integrity_check")->text("integrity_check"), "ok");
}

}  // namespace
}  // namespace cvl
