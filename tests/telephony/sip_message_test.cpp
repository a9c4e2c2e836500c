/*
 * Checks the text side of SIP without any network: parsing, writing, the control character rules
 * and digest signing. Parsing has two modes, chosen by the second argument: a datagram holds one
 * message, while a stream may hold part of one or the start of the next. Digest tests build a
 * challenge and a request with the two helpers and pass a SipDigestContext, which carries the
 * nonce count from one signing to the next.
 */
#include "telephony/sip_message.hpp"

#include <gtest/gtest.h>

#include "telephony/ami_socket.hpp"
#include "telephony/sip_digest.hpp"

namespace cvl {
namespace {

// One message mixes the forms a header may take. Compact names are found under their long ones, a
// folded line is joined with a single space, and the Via values are counted across both lines: two
// from the comma list plus one makes 3. The declared length of 4 cuts the body to "v=0" and its
// CR, and the rest is dropped.
TEST(SipMessageParse, ReadsCompactFoldedAndRepeatedHeaders) {
  const std::string text =
      "INVITE sip:station@10.0.0.5 SIP/2.0\r\n"
      "v: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK1, SIP/2.0/UDP 10.0.0.2;branch=z9hG4bK2\r\n"
      "Via: SIP/2.0/UDP 10.0.0.3;branch=z9hG4bK3\r\n"
      "f: \"Ann\" <sip:ann@pbx>;tag=1\r\n"
      "Subject: a long\r\n"
      "  subject\r\n"
      "i: abc@pbx\r\n"
      "l: 4\r\n"
      "\r\n"
      "v=0\r\nextra";
  auto parsed = parse_sip_message(text, false);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_TRUE(*parsed);
  const SipMessage& m = (*parsed)->first;
  EXPECT_EQ(m.method, "INVITE");
  EXPECT_EQ(m.uri, "sip:station@10.0.0.5");
  EXPECT_EQ(m.header("call-id"), "abc@pbx");
  EXPECT_EQ(m.header("From"), "\"Ann\" <sip:ann@pbx>;tag=1");
  EXPECT_EQ(m.header("subject"), "a long subject");
  EXPECT_EQ(m.header_values("via").size(), 3u);
  EXPECT_EQ(m.body, "v=0\r");
  // Index 1 is the second entry of the comma list, so the values keep the order of the message.
  EXPECT_EQ(sip_header_param(m.header_values("via")[1], "branch"), "z9hG4bK2");
  EXPECT_EQ(sip_header_param(*m.header("from"), "tag"), "1");
  EXPECT_EQ(sip_uri_user(*m.header("from")), "ann");
}

TEST(SipMessageParse, WaitsForAWholeMessageOnAStreamAndRefusesBrokenOnes) {
  const std::string whole = "SIP/2.0 200 OK\r\nCSeq: 1 REGISTER\r\nContent-Length: 2\r\n\r\nokSIP/2.0 1";
  auto first = parse_sip_message(whole, true);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->first.status, 200);
  EXPECT_EQ((*first)->first.body, "ok");
  // The second member of the result is the number of bytes used: 55 for the head and 2 for the
  // body, so the next message starts at offset 57.
  EXPECT_EQ(whole.substr((*first)->second), "SIP/2.0 1");

  // Incomplete is not an error: the result succeeds but holds no message, so a reader knows to
  // wait for more. The first text breaks off in the headers, the second has 5 of 9 body bytes.
  for (const std::string partial : {"SIP/2.0 200 OK\r\nCSeq: 1", "SIP/2.0 200 OK\r\nContent-Length: 9\r\n\r\nshort"}) {
    auto r = parse_sip_message(partial, true);
    ASSERT_TRUE(r) << partial;
    EXPECT_FALSE(*r) << partial;
  }
  // In order: a status that is no number, a request line without a version, a header line without
  // a colon and a length that is no number.
  for (const std::string broken :
       {"SIP/2.0 abc OK\r\n\r\n", "INVITE sip:x\r\n\r\n", "INVITE sip:x SIP/2.0\r\nnocolon\r\n\r\n",
        "SIP/2.0 200 OK\r\nContent-Length: x\r\n\r\n"})
    EXPECT_FALSE(parse_sip_message(broken, false)) << broken;
}

TEST(SipMessageWrite, SetsContentLengthFromTheBody) {
  SipMessage m;
  m.method = "MESSAGE";
  m.uri = "sip:a@b";
  // The false length of 99 must not reach the wire. It is dropped and the real length, 5 for
  // "hello", is written as the last header.
  m.headers = {{"Content-Length", "99"}, {"Call-ID", "x"}};
  m.body = "hello";
  EXPECT_EQ(m.serialize(), "MESSAGE sip:a@b SIP/2.0\r\nCall-ID: x\r\nContent-Length: 5\r\n\r\nhello");
}

TEST(PageText, ControlCharactersAreRefused) {
  struct Case {
    std::string text;
    bool header_ok;
    bool ami_ok;
  };
  // A SIP text may hold no line break at all, while an AMI text may hold CR and LF as a pair. A
  // lone CR or LF, a tab, NUL and DEL fail both checks, but bytes above ASCII pass, as in "Zoë".
  // The explicit length of 13 keeps the NUL inside the string, where a plain literal would end at
  // it.
  const std::vector<Case> cases = {
      {"Action: Ping\r\n\r\n", false, true},
      {"Username: bob\r\nSecret: x\r\nAction: Originate\r\n", false, true},  // still only whole lines
      {"Username: bob\nAction: Originate\r\n", false, false},
      {"Username: bob\rAction: Originate\r\n", false, false},
      {"Secret: a\tb\r\n", false, false},
      {std::string("Secret: a\0b\r\n", 13), false, false},
      {"Secret: a\x7f\r\n", false, false},
      {"<sip:07700900123@pbx>;tag=1", true, true},
      {"\"Zoë\" <sip:zoe@pbx>", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sip_text_is_clean(c.text), c.header_ok) << c.text;
    EXPECT_EQ(ami_text_is_clean(c.text), c.ami_ok) << c.text;
  }
}

// Status 407 puts the challenge in the proxy's header, any other status in the server's own.
SipMessage challenge(int status, std::string header) {
  SipMessage m;
  m.status = status;
  m.headers = {{status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", std::move(header)}};
  return m;
}

SipMessage register_request() {
  SipMessage m;
  m.method = "REGISTER";
  m.uri = "sip:127.0.0.1:5060";
  // The stale value shows whether signing replaces this header or leaves it alone.
  m.headers = {{"Authorization", "Digest old"}};
  return m;
}

TEST(SipDigest, SignsWithoutQopAsTheOlderScheme) {
  SipMessage m = register_request();
  SipDigestContext context;
  ASSERT_TRUE(sign_sip_request(m, challenge(401, "Digest realm=\"corvella.test\", nonce=\"abc\""), {"alice", "s3cret"},
                               context));
  // Exactly one value: the new signature took the place of "Digest old" and was not added beside
  // it.
  EXPECT_EQ(m.header_values("authorization").size(), 1u);
  // Without qop there is no client nonce in the hash, so the response is the same on every run and
  // can be compared as a whole.
  EXPECT_EQ(*m.header("authorization"),
            "Digest username=\"alice\", realm=\"corvella.test\", nonce=\"abc\", uri=\"sip:127.0.0.1:5060\", "
            "response=\"42b43ad33a6ce3dd58edfe9e4d53e827\", algorithm=MD5");
}

TEST(SipDigest, CountsNoncesPerContextAndAnswersAProxyOnItsOwnHeader) {
  // Shared by all three signings on purpose. The same nonce counts up from 1 to 2, and the new
  // nonce "n2" starts again at 1.
  SipDigestContext context;
  const auto offer = challenge(407, "Digest realm=\"r\", nonce=\"n1\", qop=\"auth-int,auth\", opaque=\"o\"");
  for (const char* nc : {"nc=00000001", "nc=00000002"}) {
    SipMessage m = register_request();
    ASSERT_TRUE(sign_sip_request(m, offer, {"alice", "s3cret"}, context));
    const auto value = m.header("proxy-authorization").value_or("");
    EXPECT_NE(value.find(nc), std::string::npos) << value;
    // The comma matters: it tells the chosen `auth` from `auth-int`, which the offer lists first.
    EXPECT_NE(value.find("qop=auth,"), std::string::npos) << value;
    EXPECT_NE(value.find("opaque=\"o\""), std::string::npos) << value;
    EXPECT_EQ(m.header("authorization"), "Digest old");
  }
  SipMessage fresh = register_request();
  ASSERT_TRUE(
      sign_sip_request(fresh, challenge(407, "Digest realm=\"r\", nonce=\"n2\", qop=auth"), {"a", "b"}, context));
  EXPECT_NE(fresh.header("proxy-authorization")->find("nc=00000001"), std::string::npos);
}

TEST(SipDigest, RefusesWhatItCannotAnswer) {
  SipDigestContext context;
  SipMessage m = register_request();
  auto r =
      sign_sip_request(m, challenge(401, "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256"), {"a", "b"}, context);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SIP digest refused: algorithm `SHA-256` is not supported");
  SipMessage empty;
  empty.status = 401;
  auto none = sign_sip_request(m, empty, {"a", "b"}, context);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "SIP digest refused: no challenge in the answer");
}

}  // namespace
}  // namespace cvl
