#include "platform/net/ResourceReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/GzipSamples.h"
#include "tests/support/HTTPTestServer.h"

namespace platform {
namespace {

using Connection = HTTPTestServer::Connection;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kGzipHeader = "Content-Encoding: gzip\r\n";

URL urlOf(const std::string& text) {
  const std::optional<URL> url = URL::parse(text);
  if (!url) throw std::invalid_argument(text);
  return *url;
}

class ResourceReaderTest : public ::testing::Test {
 protected:
  /// The resource, or the domain, code and description of the failure in one text.
  static std::string read(const std::string& url, std::uint64_t limit = kWholeReadLimit) {
    ErrorSlot error;
    std::optional<std::string> resource = readResource(urlOf(url), error, limit);
    if (resource) {
      EXPECT_FALSE(error.has_value());
      return *resource;
    }
    if (!error) return "failed without an error";
    return error->domain + " " + std::to_string(error->code) + ": " + error->description;
  }

  /// What reading the answer gives.
  std::string readAnswer(const std::string& answer) {
    server_.serve("/answer", answer);
    return read(server_.url("/answer"));
  }

  /// The same when the server closes the connection behind it.
  std::string readAnswerAndClose(const std::string& answer) {
    server_.serve("/answer", [answer](Connection& connection) {
      connection.send(answer);
      connection.close();
    });
    return read(server_.url("/answer"));
  }

  HTTPTestServer server_;
};

TEST_F(ResourceReaderTest, ReadsABodyOfKnownLength) {
  EXPECT_EQ(readAnswer(HTTPTestServer::response("<rss/>")), "<rss/>");
}

TEST_F(ResourceReaderTest, ReadsAnEmptyBody) {
  EXPECT_EQ(readAnswer(HTTPTestServer::response("")), "");
}

TEST_F(ResourceReaderTest, ReadsABodyThatEndsWithTheConnection) {
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 200 OK\r\n\r\n<rss/>"), "<rss/>");
  EXPECT_EQ(readAnswerAndClose("HTTP/1.0 200 OK\r\n\r\n<rss/>"), "<rss/>");
}

TEST_F(ResourceReaderTest, ReadsAChunkedBody) {
  EXPECT_EQ(readAnswer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "4\r\n<rss\r\n2;x=y\r\n/>\r\n0\r\nX-Trailer: 1\r\n\r\n"),
            "<rss/>");
}

TEST_F(ResourceReaderTest, ReadsALargeBody) {
  std::string body;
  while (body.size() < 5'000'000) body += std::to_string(body.size());
  EXPECT_TRUE(readAnswer(HTTPTestServer::response(body)) == body);
  EXPECT_TRUE(readAnswerAndClose("HTTP/1.1 200 OK\r\n\r\n" + body) == body);
}

TEST_F(ResourceReaderTest, ReadsABodyThatComesSlowly) {
  server_.serve("/drip", [](Connection& connection) {
    for (const char c : HTTPTestServer::response("<rss/>")) {
      connection.send({&c, 1});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(read(server_.url("/drip")), "<rss/>");
}

TEST_F(ResourceReaderTest, TakesNoMoreThanTheAnnouncedLength) {
  EXPECT_EQ(readAnswer("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n<rss/>and more"), "<rss/>");
}

TEST_F(ResourceReaderTest, SkipsInterimAnswers) {
  EXPECT_EQ(readAnswer("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
                       HTTPTestServer::response("<rss/>")),
            "<rss/>");
}

TEST_F(ResourceReaderTest, SendsExactlyThisRequest) {
  readAnswer(HTTPTestServer::response("", "Set-Cookie: a=b\r\n"));
  readAnswer(HTTPTestServer::response(""));
  const std::string request =
      "GET /answer HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) +
      "\r\nUser-Agent: qel/" QEL_VERSION "\r\nAccept: */*\r\nAccept-Encoding: gzip\r\n\r\n";
  EXPECT_THAT(server_.requests(), ::testing::ElementsAre(request, request));
}

TEST_F(ResourceReaderTest, SendsNonASCIICharactersPercentEncodedAndNoFragment) {
  server_.serve("/%C3%A9?%C3%A8", HTTPTestServer::response("found"));
  EXPECT_EQ(read(server_.url("/\u00E9?\u00E8#part")), "found");
}

TEST_F(ResourceReaderTest, SendsUserAndPasswordOfTheURL) {
  server_.serve("/private", HTTPTestServer::response("found"));
  EXPECT_EQ(read("http://me:secret@127.0.0.1:" + std::to_string(server_.port()) + "/private"),
            "found");
  EXPECT_THAT(server_.requests().at(0), HasSubstr("\r\nAuthorization: Basic bWU6c2VjcmV0\r\n"));
}

TEST_F(ResourceReaderTest, DecompressesTheBody) {
  EXPECT_EQ(readAnswer(HTTPTestServer::response(kGzipStream, kGzipHeader)), kGzipText);
  EXPECT_EQ(readAnswer(HTTPTestServer::response(kGzipStream, "content-encoding: X-GZip\r\n")),
            kGzipText);
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
                               std::string(kGzipStream)),
            kGzipText);
}

TEST_F(ResourceReaderTest, LeavesABodyThatIsOnlyGzipInItself) {
  EXPECT_EQ(readAnswer(HTTPTestServer::response(kGzipStream)), kGzipStream);
}

TEST_F(ResourceReaderTest, CompressedBodyCutShortIsAFailure) {
  const std::string cutShort = "transfer 61: The compressed body is cut short";
  for (const std::size_t length : {0U, 5U, 20U, 37U}) {
    const std::string_view cut = kGzipStream.substr(0, length);
    EXPECT_EQ(readAnswer(HTTPTestServer::response(cut, kGzipHeader)), cutShort) << length;
  }
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
                               std::string(kGzipStream.substr(0, 20))),
            cutShort);
  std::string answer = HTTPTestServer::response(kGzipStream, kGzipHeader);
  answer.pop_back();
  EXPECT_EQ(readAnswerAndClose(answer),
            "transfer 18: transfer closed with 1 bytes remaining to read");
}

TEST_F(ResourceReaderTest, MalformedCompressedBodyIsAFailure) {
  EXPECT_EQ(readAnswer(HTTPTestServer::response("<rss/>", kGzipHeader)),
            "transfer 61: The compressed body is malformed");
}

TEST_F(ResourceReaderTest, CompressionBombEndsAtTheLimit) {
  std::string bomb;
  for (int i = 0; i < 10'000; ++i) bomb += kGzipZeros;
  server_.serve("/bomb", HTTPTestServer::response(bomb, kGzipHeader));
  EXPECT_EQ(read(server_.url("/bomb"), 1'000'000),
            "transfer 63: The resource is larger than 1000000 bytes");
}

TEST_F(ResourceReaderTest, SmallDocumentsMayHaveAnyRatio) {
  std::string packed;
  for (int i = 0; i < 1000; ++i) packed += kGzipZeros;
  server_.serve("/packed", HTTPTestServer::response(packed, kGzipHeader));
  EXPECT_EQ(read(server_.url("/packed")).size(), 1000U * 65'536U);
}

TEST_F(ResourceReaderTest, CompressionBombEndsBeforeItIsAHundredTimesItsSize) {
  std::string bomb;
  for (int i = 0; i < 1100; ++i) bomb += kGzipZeros;  // 69 MiB, almost 700 times its size
  server_.serve("/bomb", HTTPTestServer::response(bomb, kGzipHeader));
  EXPECT_EQ(read(server_.url("/bomb")),
            "transfer 63: The body is more than 100 times as large as its compressed form");
}

TEST_F(ResourceReaderTest, ContentCodingsThatWereNotAskedForAreFailures) {
  for (const std::string coding :
       {"br", "deflate", "zstd", "compress", "X-Compress", "gzip, gzip", "gzip , br"}) {
    EXPECT_EQ(readAnswer(HTTPTestServer::response(
                  "<rss/>", std::string("Content-Encoding: ").append(coding).append("\r\n"))),
              "transfer 61: The body comes in a content coding that was not asked for")
        << coding;
  }
}

TEST_F(ResourceReaderTest, NamesThatAreNoContentCodingsDoNoHarm) {
  for (const std::string coding : {"", "identity", "none", "utf-8", "binary, identity"}) {
    EXPECT_EQ(readAnswer(HTTPTestServer::response(
                  "<rss/>", std::string("Content-Encoding: ").append(coding).append("\r\n"))),
              "<rss/>")
        << coding;
  }
}

TEST_F(ResourceReaderTest, HeaderThatDoesNotTellWhereTheBodyEndsIsAFailure) {
  EXPECT_EQ(readAnswer(HTTPTestServer::response("<rss/>", "Content-Length: 5\r\n")),
            "transfer 18: The announced lengths contradict each other");
  EXPECT_EQ(readAnswer(HTTPTestServer::response("<rss/>", "Transfer-Encoding: gzip\r\n")),
            "transfer 18: The body comes in a transfer coding that was not asked for");
  EXPECT_EQ(readAnswer(
                HTTPTestServer::response("", "Location: /x\r\nContent-Length: 5\r\n", "302 Found")),
            "transfer 18: The announced lengths contradict each other");
  EXPECT_EQ(readAnswer(HTTPTestServer::response("", "Content-Length: 5\r\n", "404 Not Found")),
            "HTTP 404: HTTP status 404");
}

TEST_F(ResourceReaderTest, HeaderThatIsCutShortIsAFailure) {
  for (const char* header : {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"}) {
    EXPECT_EQ(readAnswerAndClose(header), "transfer 18: The header of the answer is cut short");
  }
}

TEST_F(ResourceReaderTest, HeaderLineBeyondAllBoundsIsNamedAsThePossibleCause) {
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 200 OK\r\nX: " + std::string(200'000, 'x')),
            "transfer 27: A line of the answer's header is too long");
}

TEST_F(ResourceReaderTest, EndlessTrailersAreAFailure) {
  server_.serve("/endless", [](Connection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n");
    std::string trailers;
    while (trailers.size() < 10'000) trailers += "X: y\r\n";
    while (connection.send(trailers)) continue;
    connection.close();
  });
  EXPECT_EQ(read(server_.url("/endless")), "transfer 63: The header is longer than 1 MiB");
}

TEST_F(ResourceReaderTest, EndlessPageOfARedirectIsAFailure) {
  server_.serve("/endless", [](Connection& connection) {
    connection.send("HTTP/1.1 302 x\r\nLocation: /y\r\nContent-Length: 1000000000000\r\n\r\n");
    while (connection.send(std::string(100'000, 'x'))) continue;
    connection.close();
  });
  EXPECT_EQ(read(server_.url("/endless")),
            "transfer 63: The page of a redirect is larger than 16 MiB");
}

TEST_F(ResourceReaderTest, LongPageOfARedirectDoesNoHarm) {
  server_.serve(
      "/1", HTTPTestServer::response(std::string(1'000'000, 'x'), "Location: /2\r\n", "302 Found"));
  server_.serve("/2", HTTPTestServer::response("arrived"));
  EXPECT_EQ(read(server_.url("/1")), "arrived");
}

TEST_F(ResourceReaderTest, LimitIsTheLastLengthThatIsTaken) {
  server_.serve("/known", HTTPTestServer::response("12345"));
  server_.serve("/unknown", [](Connection& connection) {
    connection.send("HTTP/1.1 200 OK\r\n\r\n12345");
    connection.close();
  });
  for (const char* path : {"/known", "/unknown"}) {
    EXPECT_EQ(read(server_.url(path), 5), "12345") << path;
    EXPECT_EQ(read(server_.url(path), 4), "transfer 63: The resource is larger than 4 bytes")
        << path;
  }
}

TEST_F(ResourceReaderTest, AnnouncedLengthBeyondTheLimitFailsAtOnce) {
  EXPECT_EQ(readAnswer("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\n\r\n"),
            "transfer 63: The resource is larger than 2147483648 bytes");
}

TEST_F(ResourceReaderTest, AnnouncedLengthBeyondAllIntegersIsAFailure) {
  EXPECT_EQ(
      readAnswerAndClose("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n<rss/>"),
      "transfer 18: The announced length cannot be true");
}

TEST_F(ResourceReaderTest, FailedStatusIsTheCauseHoweverItsPageEnds) {
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\ncut"),
            "HTTP 404: HTTP status 404");
}

TEST_F(ResourceReaderTest, BodyCutShortIsAFailure) {
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n<rss/>"),
            "transfer 18: transfer closed with 1999999994 bytes remaining to read");
  EXPECT_EQ(
      readAnswerAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<rss\r\n"),
      "transfer 18: transfer closed with outstanding read data remaining");
  EXPECT_EQ(readAnswerAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n<rss"),
            "transfer 18: transfer closed with outstanding read data remaining");
}

TEST_F(ResourceReaderTest, BrokenChunkIsAFailure) {
  EXPECT_THAT(readAnswerAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
              ::testing::StartsWith("transfer 56: "));
}

TEST_F(ResourceReaderTest, ResetIsAFailure) {
  server_.serve("/reset", [](Connection& connection) {
    connection.send("HTTP/1.1 200 OK\r\n\r\n<rss/>");
    connection.reset();
  });
  EXPECT_EQ(read(server_.url("/reset")), "transfer 56: Recv failure: Connection reset by peer");
}

TEST_F(ResourceReaderTest, EmptyReplyIsAFailure) {
  EXPECT_EQ(readAnswerAndClose(""), "transfer 52: Empty reply from server");
}

TEST_F(ResourceReaderTest, AnswerWithoutAStatusLineIsAFailure) {
  EXPECT_EQ(readAnswerAndClose("<rss/>\r\n\r\n"), "transfer 1: Received HTTP/0.9 when not allowed");
}

TEST_F(ResourceReaderTest, RefusedConnectionIsAFailure) {
  std::string url;
  {
    const HTTPTestServer stopped;
    url = stopped.url("/");
  }
  EXPECT_THAT(read(url),
              ContainsRegex("^transfer 7: Failed to connect to 127\\.0\\.0\\.1 port [0-9]+"));
}

TEST_F(ResourceReaderTest, UnknownHostIsAFailure) {
  EXPECT_EQ(read("http://host.invalid/"), "transfer 6: Could not resolve host: host.invalid");
}

TEST_F(ResourceReaderTest, EveryStatusBut200IsAFailure) {
  for (const int status : {201, 203, 204, 206, 300, 304, 400, 401, 404, 410, 418, 500, 503, 599}) {
    const std::string text = std::to_string(status);
    const bool hasBody = status != 204 && status != 304;
    EXPECT_EQ(readAnswer(HTTPTestServer::response(hasBody ? "<rss/>" : "", "", text + " Text")),
              "HTTP " + text + ": HTTP status " + text);
  }
}

TEST_F(ResourceReaderTest, FailedStatusKeepsTheConnection) {
  EXPECT_EQ(read(server_.url("/missing")), "HTTP 404: HTTP status 404");
  EXPECT_EQ(readAnswer(HTTPTestServer::response("<rss/>")), "<rss/>");
  EXPECT_EQ(server_.connections(), 1);
}

TEST_F(ResourceReaderTest, EndlessPageOfAFailedStatusIsNotReadToItsEnd) {
  server_.serve("/endless", [](Connection& connection) {
    connection.send("HTTP/1.1 500 Oh\r\n\r\n");
    while (connection.send(std::string(10'000, 'x'))) continue;
    connection.close();
  });
  EXPECT_EQ(read(server_.url("/endless")), "HTTP 500: HTTP status 500");
}

TEST_F(ResourceReaderTest, FollowsRedirects) {
  server_.serve("/1", HTTPTestServer::redirect("/2", "301 Moved Permanently"));
  server_.serve("/2", HTTPTestServer::redirect(server_.url("/a/3"), "307 Temporary Redirect"));
  server_.serve("/a/3", HTTPTestServer::redirect("../4", "308 Permanent Redirect"));
  server_.serve("/4", HTTPTestServer::response("arrived"));
  EXPECT_EQ(read(server_.url("/1")), "arrived");
  EXPECT_EQ(server_.connections(), 1);
}

TEST_F(ResourceReaderTest, FollowsTwentyRedirectsAndNoMore) {
  const auto path = [](int number) { return std::string("/").append(std::to_string(number)); };
  for (int i = 0; i < 21; ++i) server_.serve(path(i), HTTPTestServer::redirect(path(i + 1)));
  server_.serve("/21", HTTPTestServer::response("arrived"));
  EXPECT_EQ(read(server_.url("/1")), "arrived");
  EXPECT_EQ(read(server_.url("/0")), "transfer 47: Maximum (20) redirects followed");
  EXPECT_EQ(server_.hits("/21"), 1);
}

TEST_F(ResourceReaderTest, EndsARedirectLoop) {
  server_.serve("/loop", HTTPTestServer::redirect("/loop"));
  EXPECT_EQ(read(server_.url("/loop")), "transfer 47: Maximum (20) redirects followed");
  EXPECT_EQ(server_.hits("/loop"), 21);
}

TEST_F(ResourceReaderTest, RefusesRedirectsToOtherProtocols) {
  for (const std::string protocol : {"file", "ftp", "gopher", "dict"}) {
    EXPECT_EQ(readAnswer(HTTPTestServer::redirect(protocol + "://localhost/etc/passwd")),
              "transfer 1: Protocol \"" + protocol + "\" not supported or disabled in libcurl");
  }
}

TEST_F(ResourceReaderTest, RedirectToAFailedStatusIsThatFailure) {
  EXPECT_EQ(readAnswer(HTTPTestServer::redirect("/missing")), "HTTP 404: HTTP status 404");
}

TEST_F(ResourceReaderTest, UsesOneConnection) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(readAnswer(HTTPTestServer::response("x")), "x");
  EXPECT_EQ(server_.connections(), 1);
}

TEST_F(ResourceReaderTest, OpensANewConnectionWhenTheServerClosedTheKeptOne) {
  EXPECT_EQ(readAnswerAndClose(HTTPTestServer::response("x")), "x");
  EXPECT_EQ(readAnswer(HTTPTestServer::response("y")), "y");
  EXPECT_EQ(server_.connections(), 2);
}

TEST_F(ResourceReaderTest, DescriptionsHoldNothingThatServersMadeUp) {
  const std::string text = readAnswer(HTTPTestServer::redirect("http://%1B[31m\xFF/"));
  EXPECT_THAT(text, ::testing::StartsWith("transfer "));
  EXPECT_THAT(text, Not(ContainsRegex("[^ -~]")));
}

TEST_F(ResourceReaderTest, OtherSchemesAreFailures) {
  EXPECT_EQ(read("ftp://127.0.0.1/"), "transfer 1: URLs of the scheme \"ftp\" are not supported");
  EXPECT_EQ(read("localhost:80/a"),
            "transfer 1: URLs of the scheme \"localhost\" are not supported");
}

TEST_F(ResourceReaderTest, ReadsFiles) {
  const std::string path = ::testing::TempDir() + "ResourceReaderTest \u00E9.xml";
  std::ofstream(path) << "<rss/>";
  EXPECT_EQ(read(fileURLText(path)), "<rss/>");
  EXPECT_EQ(read("FILE://localhost" + fileURLText(path).substr(7) + "?query#fragment"), "<rss/>");
  std::filesystem::remove(path);
  EXPECT_EQ(read(fileURLText(path)), "POSIX 2: No such file or directory");
}

TEST_F(ResourceReaderTest, ReadsNothingButRegularFiles) {
  const std::string fifo = ::testing::TempDir() + "ResourceReaderTest.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read(fileURLText(fifo)), "POSIX 22: Not a regular file");
  std::filesystem::remove(fifo);
  EXPECT_EQ(read("file:///dev/zero"), "POSIX 22: Not a regular file");
  EXPECT_EQ(read("file:///"), "POSIX 21: Is a directory");
  EXPECT_EQ(read("file:///etc/passwd%00.xml"), "POSIX 22: Invalid argument");
}

}  // namespace
}  // namespace platform
