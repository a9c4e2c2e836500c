// Benchmark: the page's cloud polls as the host's HTTP client sends them, one
// after another to the same origin, against a loopback server that keeps its
// connections open as a cloud host does. Over TLS the trust store is the
// system's CA bundle with the server's own certificate added, so a request
// that starts afresh pays for reading the whole bundle, as a station's does.
// Time and CPU are the calling thread's (the client); the server runs on its
// own threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/http_client.hpp"
#include "support/loopback_https_server.hpp"

namespace {

using cvl::testing_support::CannedResponse;
using cvl::testing_support::LoopbackHttpServer;
using cvl::testing_support::LoopbackHttpsServer;
using cvl::testing_support::RecordedRequest;

std::string tables_answer(std::size_t size) {
  std::string body = "[";
  while (body.size() + 40 < size) body += R"({"id":"t-12","name":"Table 12","seats":4},)";
  return body + R"({"id":"t-0"}])";
}

// Answers every request with the same JSON body and keeps the connection open.
LoopbackHttpServer::Handler keep_alive_answer(std::string body) {
  return [body = std::move(body)](const RecordedRequest&) {
    CannedResponse r;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = body;
    r.reuse = CannedResponse::Reuse::keep_open;
    return r;
  };
}

// The system's CA bundle with the loopback server's certificate added.
class StationTrustStore {
 public:
  explicit StationTrustStore(const std::string& server_bundle) {
    char tmpl[] = "/tmp/cvl-bench-ca-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::ofstream out(file(), std::ios::binary);
    std::ifstream system("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
    std::ifstream server(server_bundle, std::ios::binary);
    out << system.rdbuf() << server.rdbuf();
  }
  ~StationTrustStore() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string file() const { return (dir_ / "ca.pem").string(); }

 private:
  std::filesystem::path dir_;
};

// One poll as the page asks for it: a GET with the page's headers, a 4 kB answer.
void run_polls(benchmark::State& state, LoopbackHttpServer& server, const std::string& ca_bundle) {
  cvl::HttpRequest request;
  request.url = server.base_url() + "/api/tables?tenantId=demo";
  request.ca_bundle = ca_bundle;
  request.max_redirects = 0;
  request.total_timeout = std::chrono::seconds(15);
  request.headers = {{"Authorization", "Bearer bench-token"}, {"X-Tenant-Id", "demo"}, {"X-Cvl-Client", "full"}};
  for (auto _ : state) {
    auto response = cvl::http_send(request);
    if (!response || response->status != 200) {
      state.SkipWithError(response ? "unexpected status" : response.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(response->body.data());
  }
  state.counters["connections"] = server.connections();
}

void BM_SequentialPolls_Http(benchmark::State& state) {
  LoopbackHttpServer server(keep_alive_answer(tables_answer(4096)));
  run_polls(state, server, "");
}
void BM_SequentialPolls_Https(benchmark::State& state) {
  LoopbackHttpsServer server(keep_alive_answer(tables_answer(4096)));
  StationTrustStore trust(server.ca_bundle());
  run_polls(state, server, trust.file());
}
// Fixed counts: a client that connects afresh each time leaves a port in
// TIME_WAIT per request, and loopback has about 28,000 of them.
BENCHMARK(BM_SequentialPolls_Http)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_SequentialPolls_Https)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
