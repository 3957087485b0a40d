// ONC RPC's wire format as vnasim reads and writes it: XDR, record marking, call headers, and
// the portmapper's answers.
#include <gtest/gtest.h>

#include <string>

#include "rpc/record_marking.h"
#include "rpc/rpc_message.h"
#include "rpc/vxi11_protocol.h"
#include "rpc/xdr.h"
#include "vxi11/portmapper.h"

namespace {

using namespace sim;
using std::string_literals::operator""s;

// Built with the writer under test, so the expected bytes elsewhere in these tests hold only if
// u32 is right; the Xdr test below checks it against literal bytes.
std::string word(std::uint32_t v) {
  rpc::XdrWriter w;
  w.u32(v);
  return w.take();
}

// A call header with AUTH_NONE credentials, then args.
std::string callRecord(std::uint32_t xid, std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
                       const std::string& args, std::uint32_t rpcVersion = 2, std::uint32_t credential = 0) {
  // In order: xid, message type 0 (CALL), RPC version, program, version, procedure, then flavour
  // and length of the credential and of the verifier. Both lengths are 0, so a credential of
  // another flavour still has an empty body and the header is ten words, 40 bytes.
  return word(xid) + word(0) + word(rpcVersion) + word(program) + word(version) + word(procedure) + word(credential) +
         word(0) + word(0) + word(0) + args;
}

TEST(Xdr, IntegersAreBigEndianAndOpaquesPaddedToFour) {
  rpc::XdrWriter w;
  w.u32(0x0607AF);
  w.i32(-2);
  w.opaque("inst0");
  w.opaque("");
  const std::string bytes = w.take();
  // The s suffix keeps the zero bytes, which would otherwise end the literal. "inst0" has length 5
  // and takes 3 bytes of padding; the empty opaque is its length word alone.
  EXPECT_EQ(bytes, "\x00\x06\x07\xAF\xFF\xFF\xFF\xFE\x00\x00\x00\x05inst0\x00\x00\x00\x00\x00\x00\x00"s);
  rpc::XdrReader r(bytes);
  EXPECT_EQ(r.u32(), 0x0607AFu);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.opaque(16), "inst0");
  EXPECT_EQ(r.opaque(16), "");
  EXPECT_TRUE(r.atEnd());
}

TEST(Xdr, WhatCannotBeReadFailsTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
    bool readOpaque;  // else a boolean
  };
  // Each opaque is read with a bound of 16. The 17-byte one has all its data and padding, so only
  // the bound can refuse it; the 8-byte one is within the bound but has 4 bytes of data.
  const Case cases[] = {
      {"a word cut short", "\x00\x00\x01"s, false},
      {"a boolean that is 2", word(2), false},
      {"an opaque past its bound", word(17) + std::string(20, 'x'), true},
      {"an opaque longer than the data", word(8) + "abcd", true},
      {"a length near 4 GiB", word(0xFFFFFFFF), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rpc::XdrReader r(c.bytes);
    if (c.readOpaque) r.opaque(16);
    else r.boolean();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u32(), 0u);  // and stays failed
  }
}

TEST(RecordMarking, FragmentsJoinIntoRecordsWhateverTheReadsCut) {
  // "abc" in two fragments, then "" as one last fragment of length 0, then "xy".
  const std::string stream = word(2) + "ab" + word(0x80000001) + "c" + word(0x80000000) + word(0x80000002) + "xy";
  // The stream is 21 bytes; pieces of 1 and 3 bytes also cut through the four-byte headers.
  for (size_t piece : {stream.size(), size_t{1}, size_t{3}}) {
    SCOPED_TRACE(piece);
    rpc::RecordReader reader(100);
    std::vector<std::string> records;
    std::string pending;
    for (size_t at = 0; at < stream.size(); at += piece) {
      pending += stream.substr(at, piece);
      // One piece can complete several records, and feed stops at the end of each. What it did not
      // use stays in pending and is fed again once the record is taken, until no record completes.
      for (;;) {
        size_t used = 0;
        auto st = reader.feed(pending.data(), pending.size(), used);
        pending.erase(0, used);
        ASSERT_NE(st, rpc::RecordReader::State::TooLarge);
        if (st != rpc::RecordReader::State::Complete) break;
        records.push_back(reader.takeRecord());
      }
    }
    EXPECT_EQ(records, (std::vector<std::string>{"abc", "", "xy"}));
    EXPECT_FALSE(reader.midRecord());
  }
  EXPECT_EQ(rpc::frameRecord("xy"), word(0x80000002) + "xy");
}

TEST(RecordMarking, AHeaderAnnouncingTooMuchIsRefusedAtOnce) {
  // The first header announces 0x7FFFFFFF bytes. The second stream passes the limit only as a sum,
  // 60 + 41 = 101 over 100, and is refused before any of the 41 bytes arrive.
  for (const std::string& stream : {word(0xFFFFFFFF), word(60) + std::string(60, 'a') + word(0x80000029)}) {
    rpc::RecordReader reader(100);
    size_t used = 0;
    EXPECT_EQ(reader.feed(stream.data(), stream.size(), used), rpc::RecordReader::State::TooLarge);
  }
}

TEST(RpcCall, HeadersAreReadAndWhatIsNotACallIsMalformed) {
  rpc::RpcCall call;
  ASSERT_EQ(rpc::parseCall(callRecord(7, 0x0607AF, 1, 10, "ARGS"), call), rpc::CallHeader::Call);
  EXPECT_EQ(call.xid, 7u);
  EXPECT_EQ(call.program, 0x0607AFu);
  EXPECT_EQ(call.procedure, 10u);
  EXPECT_EQ(call.args, "ARGS");
  // The xid is filled in even for a wrong RPC version, since the denial has to carry it.
  EXPECT_EQ(rpc::parseCall(callRecord(8, 1, 1, 1, "", 3), call), rpc::CallHeader::WrongRpcVersion);
  EXPECT_EQ(call.xid, 8u);
  const std::string reply = word(9) + word(1) + std::string(16, '\0');
  EXPECT_EQ(rpc::parseCall(reply, call), rpc::CallHeader::Malformed);
  const std::string full = callRecord(7, 0x0607AF, 1, 10, "");
  // The cut falls inside the last header word, the verifier's length.
  EXPECT_EQ(rpc::parseCall(full.substr(0, full.size() - 2), call), rpc::CallHeader::Malformed);
  // After the xid: REPLY, MSG_DENIED, RPC_MISMATCH, then the lowest and highest versions
  // supported, both 2.
  EXPECT_EQ(rpc::rpcVersionMismatch(8), word(8) + word(1) + word(1) + word(0) + word(2) + word(2));
}

TEST(RpcCall, OnlyTheCredentialFlavoursOfVxi11ClientsAreTaken) {
  struct Case {
    std::uint32_t flavour;
    rpc::CallHeader header;
  };
  for (const Case c : {Case{0, rpc::CallHeader::Call},       // AUTH_NONE
                       {1, rpc::CallHeader::Call},           // AUTH_SYS
                       {3, rpc::CallHeader::BadCredential},  // AUTH_DH
                       {6, rpc::CallHeader::BadCredential},  // RPCSEC_GSS
                       {0x7FFFFFFF, rpc::CallHeader::BadCredential}}) {
    SCOPED_TRACE(c.flavour);
    rpc::RpcCall call;
    EXPECT_EQ(rpc::parseCall(callRecord(4, 0x0607AF, 1, 10, "", 2, c.flavour), call), c.header);
  }
  // MSG_DENIED, AUTH_ERROR, AUTH_REJECTEDCRED.
  EXPECT_EQ(rpc::deniedReply(rpc::CallHeader::BadCredential, 4), word(4) + word(1) + word(1) + word(1) + word(2));
}

TEST(Portmapper, AnswersForTheCoreChannelOnly) {
  const sim::vxi11::PortMapping table[] = {{sim::vxi11::kCoreProgram, 1, sim::vxi11::kProtocolTcp, 8889}};
  // Arguments are not checked by the header parse, so a GETPORT cut short still reaches
  // answerPortmap.
  auto ask = [&](std::uint32_t version, std::uint32_t procedure, const std::string& args) {
    rpc::RpcCall call;
    rpc::parseCall(callRecord(5, sim::vxi11::kPortmapProgram, version, procedure, args), call);
    return sim::vxi11::answerPortmap(call, table);
  };
  // The xid, REPLY, MSG_ACCEPTED and an empty AUTH_NONE verifier. The next word is the accept
  // status: 0 success, 2 program version mismatch (followed by the lowest and highest versions), 3
  // procedure unavailable.
  const std::string accepted = word(5) + word(1) + word(0) + word(0) + word(0);
  struct Case {
    const char* name;
    std::uint32_t version, procedure;
    std::string args, reply;
  };
  // Mapping arguments are program, version, protocol (6 TCP, 17 UDP) and port. GETPORT answers
  // port 0 for what is not in the table. DUMP puts a 1 before each entry and a 0 after the last.
  // Arguments cut short give an empty string, not an error reply.
  const Case cases[] = {
      {"GETPORT core/TCP", 2, 3, word(0x0607AF) + word(1) + word(6) + word(0), accepted + word(0) + word(8889)},
      {"GETPORT core/UDP", 2, 3, word(0x0607AF) + word(1) + word(17) + word(0), accepted + word(0) + word(0)},
      {"GETPORT another program", 2, 3, word(100003) + word(3) + word(6) + word(0), accepted + word(0) + word(0)},
      {"NULL", 2, 0, "", accepted + word(0)},
      {"DUMP", 2, 4, "", accepted + word(0) + word(1) + word(0x0607AF) + word(1) + word(6) + word(8889) + word(0)},
      {"SET is refused", 2, 1, word(1) + word(1) + word(6) + word(99), accepted + word(0) + word(0)},
      {"CALLIT is not offered", 2, 5, "", accepted + word(3)},
      {"rpcbind version 4", 4, 3, "", accepted + word(2) + word(2) + word(2)},
      {"GETPORT cut short", 2, 3, word(0x0607AF), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ask(c.version, c.procedure, c.args), c.reply);
  }
}

}  // namespace
