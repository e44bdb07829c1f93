#include "platform/net/NetworkTransfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/HTTPTestServer.h"

namespace platform {
namespace {

using Connection = HTTPTestServer::Connection;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kOK = "HTTP/1.1 200 OK\r\n";
const std::string kChunks = kOK + "Transfer-Encoding: chunked\r\n\r\n";

/// Takes every body, or refuses what it is told to refuse.
class Collector : public NetworkTransfer::Sink {
 public:
  std::string body;
  std::int64_t expectedLength = 0;
  std::vector<std::string> contentCodings;
  ErrorSlot refusalOfHeader;
  ErrorSlot refusalOfBody;

  bool begin(std::int64_t length, const std::vector<std::string>& codings,
             ErrorSlot& error) override {
    expectedLength = length;
    contentCodings = codings;
    error = refusalOfHeader;
    return !error;
  }
  bool take(std::string_view bytes, ErrorSlot& error) override {
    body += bytes;
    error = refusalOfBody;
    return !error;
  }
};

class NetworkTransferTest : public ::testing::Test {
 protected:
  /// The body, or the domain, code and description of the failure in one text.
  std::string outcome(const std::string& url, const std::string& acceptedEncoding = "identity") {
    collector_.body.clear();
    const NetworkTransfer transfer(URL::parse(url).value(), {.acceptedEncoding = acceptedEncoding},
                                   collector_);
    while (!transfer.hasEnded()) EXPECT_TRUE(NetworkTransfer::runAll());
    const ErrorSlot& error = transfer.error();
    if (!error) return collector_.body;
    return error->domain + " " + std::to_string(error->code) + ": " + error->description;
  }
  std::string outcomeOf(HTTPTestServer::Route route) {
    server_.serve("/route", std::move(route));
    return outcome(server_.url("/route"));
  }
  /// What comes of an answer, behind which the server closes the connection or does not.
  std::string outcomeOf(const std::string& answer, bool closes = false) {
    return outcomeOf([answer, closes](Connection& connection) {
      connection.send(answer);
      if (closes) connection.close();
    });
  }

  HTTPTestServer server_;
  Collector collector_;
};

TEST_F(NetworkTransferTest, TakesWholeBodies) {
  const std::vector<std::pair<std::string, std::int64_t>> rows = {
      {HTTPTestServer::response("<rss/>"), 6},
      {kOK + "Content-Length: 6\r\n\r\n<rss/>and more", 6},
      {"HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + HTTPTestServer::response("<rss/>"), 6},
      {kOK + "\r\n<rss/>", -1},
      {"HTTP/1.0 200 OK\r\n\r\n<rss/>", -1},
      {kChunks + "4\r\n<rss\r\n2;x=y\r\n/>\r\n0\r\nX-Trailer: 1\r\n\r\n", -1},
  };
  for (const auto& [answer, length] : rows) {
    EXPECT_EQ(outcomeOf(answer, true), "<rss/>") << answer;
    EXPECT_EQ(collector_.expectedLength, length) << answer;
  }
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("")), "");
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("x", "Content-Encoding: a, b\r\n")), "x");
  EXPECT_THAT(collector_.contentCodings, ElementsAre("a", "b"));
}

TEST_F(NetworkTransferTest, TakesALargeBody) {
  std::string body;
  while (body.size() < 5'000'000) body += std::to_string(body.size());
  EXPECT_TRUE(outcomeOf(HTTPTestServer::response(body)) == body);
}

TEST_F(NetworkTransferTest, TakesABodyThatComesSlowly) {
  EXPECT_EQ(outcomeOf([](Connection& connection) {
              for (const char c : HTTPTestServer::response("<rss/>")) {
                connection.send({&c, 1});
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
            }),
            "<rss/>");
}

TEST_F(NetworkTransferTest, RefusesWhatMayNotBeWhole) {
  const std::string cutHeader = "transfer 18: The header of the answer is cut short";
  const std::string cutChunks = "transfer 18: transfer closed with outstanding read data remaining";
  const std::string contradictory = "transfer 8: The announced lengths contradict each other";
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "transfer 52: Empty reply from server"},
      {"<rss/>\r\n\r\n", "transfer 1: Received HTTP/0.9 when not allowed"},
      {kOK, cutHeader},
      {kOK + "Content-Length: 0\r\n", cutHeader},
      {kOK + "X: " + std::string(200'000, 'x'),
       "transfer 27: A line of the answer's header is too long"},
      {kOK + " Content-Length: 6\r\n\r\n<rss/>",
       "transfer 43: A line of the answer's header is malformed"},
      {HTTPTestServer::response("<rss/>", "Content-Length: 5\r\n"), contradictory},
      {HTTPTestServer::response("", "Location: /x\r\nContent-Length: 5\r\n", "302 Found"),
       contradictory},
      {HTTPTestServer::response("", "Content-Length: 5\r\n", "404 Not Found"),
       "HTTP 404: HTTP status 404"},
      {HTTPTestServer::response("<rss/>", "Transfer-Encoding: gzip\r\n"),
       "transfer 8: The body comes in a transfer coding that was not asked for"},
      {kOK + "Content-Length: 99999999999999999999\r\n\r\n<rss/>",
       "transfer 8: The announced length cannot be true"},
      {kOK + "Content-Length: 2000000000\r\n\r\n<rss/>",
       "transfer 18: transfer closed with 1999999994 bytes remaining to read"},
      {kChunks + "4\r\n<rss\r\n", cutChunks},
      {kChunks + "9\r\n<rss", cutChunks},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\ncut", "HTTP 404: HTTP status 404"},
  };
  for (const auto& [answer, failure] : rows) EXPECT_EQ(outcomeOf(answer, true), failure) << answer;
  EXPECT_THAT(outcomeOf(kChunks + "zz\r\n", true), StartsWith("transfer 56: "));
  EXPECT_EQ(outcomeOf([](Connection& connection) {
              connection.send(kOK + "\r\n<rss/>");
              connection.reset();
            }),
            "transfer 56: Recv failure: Connection reset by peer");
}

TEST_F(NetworkTransferTest, EndlessAnswersEnd) {
  const struct {
    std::string beginning;
    std::string repeated;
    std::string failure;
  } rows[] = {
      {kChunks + "0\r\n", "X: y\r\n", "transfer 63: The header is longer than 1 MiB"},
      {"HTTP/1.1 302 x\r\nLocation: /y\r\nContent-Length: 1000000000000\r\n\r\n", "x",
       "HTTP 404: HTTP status 404"},
      {"HTTP/1.1 302 x\r\nLocation: /y\r\n\r\n", "x", "HTTP 404: HTTP status 404"},
      {"HTTP/1.1 500 Oh\r\n\r\n", "x", "HTTP 500: HTTP status 500"},
      {"HTTP/1.1 206 Part\r\nContent-Length: 1000000\r\n\r\n", "x", "HTTP 206: HTTP status 206"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(outcomeOf([&row](Connection& connection) {
                connection.send(row.beginning);
                std::string piece;
                while (piece.size() < 100'000) piece += row.repeated;
                while (connection.send(piece)) continue;
                connection.close();
              }),
              row.failure);
  }
}

TEST_F(NetworkTransferTest, RefusalsOfTheSinkAreItsFailure) {
  const ErrorRecord refusal{"sink", 7, "No more"};
  collector_.refusalOfBody = refusal;
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("<rss/>")), "sink 7: No more");
  EXPECT_EQ(collector_.body, "<rss/>");
  collector_.refusalOfHeader = refusal;
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("<rss/>")), "sink 7: No more");
  EXPECT_EQ(collector_.body, "");
}

TEST_F(NetworkTransferTest, SendsExactlyThisRequest) {
  const std::string url = server_.url("/answer");
  server_.serve("/answer", HTTPTestServer::response("", "Set-Cookie: a=b\r\n"));
  outcome(url);
  outcome(url, "gzip");
  const std::string request =
      "GET /answer HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
      "\r\nUser-Agent: qel/" QEL_VERSION "\r\nAccept: */*\r\n";
  EXPECT_THAT(server_.requests(), ElementsAre(request + "Accept-Encoding: identity\r\n\r\n",
                                              request + "Accept-Encoding: gzip\r\n\r\n"));
}

TEST_F(NetworkTransferTest, SendsNonASCIICharactersPercentEncodedAndNoFragment) {
  server_.serve("/%C3%A9?%C3%A8", HTTPTestServer::response("found"));
  EXPECT_EQ(outcome(server_.url("/\u00E9?\u00E8#part")), "found");
}

TEST_F(NetworkTransferTest, SendsUserAndPasswordOfTheURL) {
  server_.serve("/private", HTTPTestServer::response("found"));
  EXPECT_EQ(outcome("http://me:secret@127.0.0.1:" + std::to_string(server_.port()) + "/private"),
            "found");
  EXPECT_THAT(server_.requests().at(0), HasSubstr("\r\nAuthorization: Basic bWU6c2VjcmV0\r\n"));
}

TEST_F(NetworkTransferTest, EveryStatusBut200IsAFailure) {
  for (const int status : {201, 203, 204, 206, 300, 304, 400, 401, 404, 410, 418, 500, 503, 599}) {
    const std::string text = std::to_string(status);
    const bool hasBody = status != 204 && status != 304;
    EXPECT_EQ(outcomeOf(HTTPTestServer::response(hasBody ? "<rss/>" : "", "", text + " Text")),
              "HTTP " + text + ": HTTP status " + text);
  }
}

TEST_F(NetworkTransferTest, FollowsRedirects) {
  server_.serve("/1", HTTPTestServer::redirect("/2", "301 Moved Permanently"));
  server_.serve("/2", HTTPTestServer::redirect(server_.url("/a/3"), "307 Temporary Redirect"));
  server_.serve("/a/3", HTTPTestServer::redirect("../4", "308 Permanent Redirect"));
  server_.serve(
      "/4", HTTPTestServer::response(std::string(1'000'000, 'x'), "Location: /5\r\n", "302 Found"));
  server_.serve("/5", HTTPTestServer::response("arrived"));
  EXPECT_EQ(outcome(server_.url("/1")), "arrived");
  EXPECT_EQ(outcomeOf(HTTPTestServer::redirect("/missing")), "HTTP 404: HTTP status 404");
}

TEST_F(NetworkTransferTest, ARedirectWhoseConnectionIsLostIsNotFollowed) {
  server_.serve("/5", HTTPTestServer::response("arrived"));
  const std::string redirect = "HTTP/1.1 302 x\r\nLocation: /5\r\nContent-Length: 5\r\n\r\n";
  EXPECT_EQ(outcomeOf([&redirect](Connection& connection) {
              connection.send(redirect + "cut");
              connection.reset();
            }),
            "transfer 56: Recv failure: Connection reset by peer");
  EXPECT_EQ(server_.hits("/5"), 0);
  EXPECT_EQ(outcomeOf(redirect + "cut", true), "arrived") << "an orderly end is only cut short";
}

TEST_F(NetworkTransferTest, FollowsTwentyRedirectsAndNoMore) {
  const auto path = [](int number) { return std::string("/").append(std::to_string(number)); };
  for (int i = 0; i < 21; ++i) server_.serve(path(i), HTTPTestServer::redirect(path(i + 1)));
  server_.serve("/21", HTTPTestServer::response("arrived"));
  EXPECT_EQ(outcome(server_.url("/1")), "arrived");
  EXPECT_EQ(outcome(server_.url("/0")), "transfer 47: Maximum (20) redirects followed");
  EXPECT_EQ(server_.hits("/21"), 1);
}

TEST_F(NetworkTransferTest, RefusesRedirectsToOtherProtocols) {
  for (const std::string protocol : {"file", "ftp", "gopher", "dict"}) {
    EXPECT_EQ(outcomeOf(HTTPTestServer::redirect(protocol + "://localhost/etc/passwd")),
              "transfer 1: URLs of the scheme \"" + protocol + "\" are not supported");
  }
}

TEST_F(NetworkTransferTest, RedirectsLeadWhereASourceOfThatTextWould) {
  const EnvironmentGuard proxy("http_proxy", server_.url("").c_str());
  server_.serve("http://xn--bcher-kva.example/x", HTTPTestServer::response("arrived"));
  for (const std::string location :
       {"http://b\u00FCcher.example/x", "http://B%C3%BCcher.example/x", "/x", "x", "./x#\u00FC",
        "//b\u00FCcher.example/x", "http://xn--bcher-kva.example:80/x"}) {
    server_.serve("http://xn--bcher-kva.example/", HTTPTestServer::redirect(location));
    EXPECT_EQ(outcome("http://b\u00FCcher.example/"), "arrived") << location;
  }
  for (const std::string location :
       {"http://a\uFF0Fb/", "http://a\uFF20b/", "http://\xFC/", "http:"}) {
    EXPECT_EQ(outcomeOf(HTTPTestServer::redirect(location)),
              "transfer 3: The redirect leads to no valid URL");
  }
}

TEST_F(NetworkTransferTest, CookiesLiveWithinOneTransfer) {
  const std::string setCookie = "Set-Cookie: a=b; Path=/\r\nContent-Length: 0\r\n";
  const std::string elsewhere = "http://localhost:" + std::to_string(server_.port());
  server_.serve("/1", "HTTP/1.1 302 x\r\nLocation: /2\r\n" + setCookie + "\r\n");
  server_.serve("/2", HTTPTestServer::redirect(elsewhere + "/3"));
  server_.serve("/3", HTTPTestServer::response("arrived"));
  EXPECT_EQ(outcome(server_.url("/1")), "arrived");
  EXPECT_EQ(outcome(server_.url("/2")), "arrived");
  const std::vector<std::string> requests = server_.requests();
  ASSERT_EQ(requests.size(), 5U);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].find("\r\nCookie: a=b\r\n") != std::string::npos, i == 1) << requests[i];
  }
}

TEST_F(NetworkTransferTest, UserAndPasswordGoToTheirServerAlone) {
  const std::string port = std::to_string(server_.port());
  const HTTPTestServer otherPort;
  const std::vector<std::string> chain = {"http://me:secret@127.0.0.1:" + port,
                                          "",
                                          "http://127.0.0.1:" + port,
                                          "http://localhost:" + port,
                                          "",
                                          "http://127.0.0.1:" + port,
                                          "http://you:other@127.0.0.1:" + port,
                                          otherPort.url("")};
  for (std::size_t i = 1; i < chain.size(); ++i) {
    server_.serve("/" + std::to_string(i - 1),
                  HTTPTestServer::redirect(chain[i] + "/" + std::to_string(i)));
  }
  EXPECT_EQ(outcome(chain[0] + "/0"), "HTTP 404: HTTP status 404");
  std::string users;
  std::vector<std::string> requests = server_.requests();
  requests.push_back(otherPort.requests().at(0));
  for (const std::string& request : requests) {
    users += request.find("Basic bWU6c2VjcmV0\r\n") != std::string::npos   ? "me "
             : request.find("Basic eW91Om90aGVy\r\n") != std::string::npos ? "you "
             : request.find("\r\nAuthorization: ") != std::string::npos    ? "? "
                                                                           : "none ";
    EXPECT_EQ(request.find("Referer"), std::string::npos);
  }
  EXPECT_EQ(users, "me me me none none me you none ");
}

TEST_F(NetworkTransferTest, OtherSchemesAreFailures) {
  EXPECT_EQ(outcome("ftp://127.0.0.1/"),
            "transfer 1: URLs of the scheme \"ftp\" are not supported");
  EXPECT_EQ(outcome("localhost:80/a"),
            "transfer 1: URLs of the scheme \"localhost\" are not supported");
}

TEST_F(NetworkTransferTest, ServersThatCannotBeReachedAreFailures) {
  std::string url;
  {
    const HTTPTestServer stopped;
    url = stopped.url("/");
  }
  EXPECT_THAT(outcome(url),
              ContainsRegex("^transfer 7: Failed to connect to 127\\.0\\.0\\.1 port [0-9]+"));
  EXPECT_EQ(outcome("http://host.invalid/"), "transfer 6: Could not resolve host: host.invalid");
}

TEST_F(NetworkTransferTest, TransfersShareAConnection) {
  EXPECT_EQ(outcome(server_.url("/missing")), "HTTP 404: HTTP status 404");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(outcomeOf(HTTPTestServer::response("x")), "x");
  EXPECT_EQ(server_.connections(), 1);
}

TEST_F(NetworkTransferTest, WhatLiesBehindAnAnswerIsNotTheNextOne) {
  const std::string second = HTTPTestServer::response("second");
  for (const std::string& leftover :
       {second, second + second, second.substr(0, 20), std::string("x")}) {
    const int connections = server_.connections();
    EXPECT_EQ(outcomeOf([&leftover](Connection& connection) {
                connection.send(kOK + "Content-Length: 5\r\n\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                connection.send("first" + leftover);  // of which the library takes five bytes
              }),
              "first");
    for (const std::string body : {"third", "fourth"}) {
      EXPECT_EQ(outcomeOf(HTTPTestServer::response(body)), body) << leftover;
    }
    EXPECT_EQ(server_.connections(), connections + (connections == 0 ? 2 : 1)) << leftover;
  }
}

TEST_F(NetworkTransferTest, WhatComesAfterAnAnswerIsNotTheNextOne) {
  std::promise<void> sent;
  EXPECT_EQ(outcomeOf([&sent](Connection& connection) {
              connection.send(HTTPTestServer::response("first"));
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              connection.send(HTTPTestServer::response("second"));
              sent.set_value();
            }),
            "first");
  sent.get_future().wait();
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("third")), "third");
  EXPECT_EQ(server_.connections(), 2);
}

TEST_F(NetworkTransferTest, OpensANewConnectionWhenTheServerClosedTheKeptOne) {
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("x"), true), "x");
  EXPECT_EQ(outcomeOf(HTTPTestServer::response("y")), "y");
  EXPECT_EQ(server_.connections(), 2);
}

TEST_F(NetworkTransferTest, NothingRunsWithoutATransfer) {
  EXPECT_FALSE(NetworkTransfer::runAll());
}

}  // namespace
}  // namespace platform
