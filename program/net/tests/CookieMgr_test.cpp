/*
 * Tests the HTTP date functions and TCookieManager. ZoneScope sets TZ for one test and restores
 * the old value afterwards, so parsing, which yields local time, can be checked in a fixed zone.
 * The cookie tests pass Set-Cookie header values to SetCookie, read back what GetCookieHeader
 * would send for an authority, path and secure flag, and then look into the store while holding
 * its lock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "program/net/CookieMgr.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

namespace {

// Runs the test body in a zone with daylight saving time.
class ZoneScope {
 public:
  // Remembers whether TZ was set, and to what, so the destructor can restore exactly that,
  // unsetting it if it was absent. tzset makes the C library read the zone again.
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (m_had) {
      ::setenv("TZ", m_old.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

// TDateTime counts days, so 1.0 / 86400 / 2 is half a second; two moments closer than that count
// as the same.
bool SameMoment(TDateTime a, TDateTime b) { return std::fabs(a - b) < 1.0 / 86400 / 2; }

TEST(HttpDate, TheCommonFormsGiveTheSameMoment) {
  // In UTC, local time equals GMT, so every form must land on the same value.
  ZoneScope zone("UTC");
  const TDateTime expected = EncodeDate(1994, 11, 6) + EncodeTime(8, 49, 37, 0);
  // The RFC 850, asctime and RFC 1123 forms, one with no space after the comma, one with neither
  // weekday nor zone, two with numeric offsets that convert to 08:49:37 GMT, and one with AM.
  for (const char* text : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 GMT",
                           "Sun,06 Nov 1994 08:49:37 GMT", "06 Nov 1994 08:49:37", "Sun, 06 Nov 1994 03:49:37 -0500",
                           "Sun, 06 Nov 1994 09:49:37 +0100", "Sun, 06 Nov 1994 08:49:37 AM GMT"}) {
    EXPECT_TRUE(SameMoment(ParseHttpDate(text), expected)) << text << " gave " << ParseHttpDate(text);
  }
}

TEST(HttpDate, UnreadableTextGivesZero) {
  // A full month name, 31 February, hour 25, an unknown month, garbage and empty text all give 0
  // rather than some nearby date.
  for (const char* text : {"", "06 November 1994 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT", "garbage",
                           "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Xyz 1994"}) {
    EXPECT_EQ(ParseHttpDate(text), 0) << text;
  }
}

TEST(HttpDate, EachDateUsesTheZoneRuleOfItsOwnDay) {
  ZoneScope zone("Europe/Berlin");
  // Winter: UTC+1; summer: UTC+2, whatever the season of the test run.
  EXPECT_TRUE(SameMoment(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), EncodeDate(1994, 11, 6) + EncodeTime(9, 49, 37, 0)));
  EXPECT_TRUE(SameMoment(ParseHttpDate("Wed, 06 Jul 1994 08:49:37 GMT"), EncodeDate(1994, 7, 6) + EncodeTime(10, 49, 37, 0)));
  // FormatHttpDate goes the other way, from local time back to GMT, and writes the weekday in
  // capitals.
  EXPECT_EQ(FormatHttpDate(EncodeDate(1994, 11, 6) + EncodeTime(9, 49, 37, 0)), "SUN, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(EncodeDate(1994, 7, 6) + EncodeTime(10, 49, 37, 0)), "WED, 06 Jul 1994 08:49:37 GMT");
  const TDateTime now = Now();
  // Now is floored to whole seconds because the format carries no fraction; the round trip must
  // then return the same moment.
  EXPECT_TRUE(SameMoment(ParseHttpDate(FormatHttpDate(std::floor(now * 86400) / 86400)), std::floor(now * 86400) / 86400));
}

class CookieTest : public ::testing::Test {
 protected:
  TCookieManager m;
};

TEST_F(CookieTest, ExpiredCookiesArePurgedAndNoLongerSent) {
  // An already expired cookie is accepted but not kept, so only keep remains.
  EXPECT_TRUE(m.SetCookie("www.example.test", "id=42; Path=/; Expires=Wed, 09 Jun 2021 10:18:14 GMT"));
  EXPECT_TRUE(m.SetCookie("www.example.test", "keep=1; Path=/; Expires=Wed, 09 Jun 2100 10:18:14 GMT"));
  EXPECT_EQ(m.GetCookieHeader("www.example.test", "/", false), "keep=1");
  ASSERT_EQ(m.Count(), 1);
  EXPECT_TRUE(m.SetCookie("www.example.test", "keep=1; Max-Age=0"));
  // After the Max-Age=0 that carries the cookie's path, nothing is left to send.
  EXPECT_TRUE(m.SetCookie("www.example.test", "keep=1; Path=/; Max-Age=0"));
  EXPECT_EQ(m.GetCookieHeader("www.example.test", "/", false), "");
}

TEST_F(CookieTest, DomainsMatchByRfc6265) {
  EXPECT_TRUE(m.SetCookie("www.example.test:8080", "host=1; Path=/"));
  EXPECT_TRUE(m.SetCookie("www.example.test", "dom=2; Domain=.example.test; Path=/"));
  EXPECT_FALSE(m.SetCookie("www.example.test", "evil=3; Domain=other.test; Path=/"));
  // ample.test ends the host's text but not at a label boundary, so it is refused like an
  // unrelated domain; an IP address accepts no Domain at all.
  EXPECT_FALSE(m.SetCookie("www.example.test", "evil=4; Domain=ample.test; Path=/"));
  EXPECT_FALSE(m.SetCookie("127.0.0.1", "evil=5; Domain=0.0.1; Path=/"));
  const struct {
    const char* authority;
    const char* expected;
  } cases[] = {
      {"www.example.test", "host=1; dom=2"},
      {"WWW.Example.Test:8080", "host=1; dom=2"},
      {"sub.example.test", "dom=2"},
      {"example.test", "dom=2"},
      {"notexample.test", ""},
      {"example.test.evil", ""},
      {"other.test", ""},
  };
  // notexample.test and example.test.evil share text with the domain but not its labels, so they
  // get nothing.
  for (const auto& c : cases) EXPECT_EQ(m.GetCookieHeader(c.authority, "/", false), c.expected) << c.authority;
}

// /docs matches itself and the paths below it but not /docsx, and s=1 goes only over a secure
// connection.
TEST_F(CookieTest, PathsSecureAndValues) {
  EXPECT_TRUE(m.SetCookie("h.test", "a=x/y b; Path=/docs"));
  EXPECT_TRUE(m.SetCookie("h.test", "s=1; Path=/; Secure"));
  EXPECT_TRUE(m.SetCookie("h.test", "d=1", "/files/list.xml?x=1"));  // default path /files
  const struct {
    const char* path;
    bool secure;
    const char* expected;
  } cases[] = {
      {"/docs", false, "a=x/y b"},       {"/docs/a.html", false, "a=x/y b"}, {"/docsx", false, ""},
      {"/", true, "s=1"},                {"/files/a?q=1", false, "d=1"},     {"/filesx", false, ""},
      {"/docs/", true, "a=x/y b; s=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(m.GetCookieHeader("h.test", c.path, c.secure), c.expected) << c.path;
}

TEST_F(CookieTest, BadCookiesAreRefused) {
  EXPECT_FALSE(m.SetCookie("h.test", ""));
  EXPECT_FALSE(m.SetCookie("h.test", "=value"));
  // A value of 4097 bytes and one holding a CR are refused, as are an empty header and an empty
  // name.
  EXPECT_FALSE(m.SetCookie("h.test", "big=" + std::string(4097, 'v')));
  EXPECT_FALSE(m.SetCookie("h.test", std::string("bad=a\rb", 7)));
  // Sixty cookies for one domain: the count stops at the limit, and the header begins at n10, so
  // the first ones set are the ones that made room.
  for (int i = 0; i < 60; ++i) m.SetCookie("h.test", "n" + std::to_string(i) + "=1; Path=/");
  EXPECT_EQ(m.Count(), TCookieManager::kMaxCookiesPerDomain);
  EXPECT_EQ(m.GetCookieHeader("h.test", "/", false).rfind("n10=1; n11=1", 0), 0u) << "the oldest ones made room";
}

TEST_F(CookieTest, APublicSuffixIsNoCookieDomain) {
  const struct {
    const char* authority;
    const char* header;
    bool stored;
  } cases[] = {
      {"a.example.com", "all=1; Domain=com; Path=/", false},
      {"a.example.com", "all=2; Domain=.COM; Path=/", false},
      {"shop.example.co.uk", "all=3; Domain=co.uk; Path=/", false},
      {"me.github.io", "all=4; Domain=github.io; Path=/", false},
      {"www.example.test", "all=5; Domain=test; Path=/", false},
      {"a.example.com", "site=1; Domain=example.com; Path=/", true},
      // The suffix itself as the host: a cookie of that host alone.
      {"github.io", "own=1; Domain=github.io; Path=/", true},
  };
  // A Domain that is a public suffix is refused in any letter case, with or without a leading dot,
  // while a registrable domain below a suffix is stored.
  for (const auto& c : cases) EXPECT_EQ(m.SetCookie(c.authority, c.header), c.stored) << c.authority << " " << c.header;
  EXPECT_EQ(m.GetCookieHeader("other.com", "/", true), "");
  EXPECT_EQ(m.GetCookieHeader("b.example.com", "/", true), "site=1");
  EXPECT_EQ(m.GetCookieHeader("github.io", "/", true), "own=1");
  // A host-only cookie of the suffix is not sent to names below it.
  EXPECT_EQ(m.GetCookieHeader("you.github.io", "/", true), "");
}

TEST_F(CookieTest, TheStoreKeepsOneCollectionPerDomain) {
  ASSERT_TRUE(m.SetCookie("www.b.test", "x=1; Path=/"));
  ASSERT_TRUE(m.SetCookie("www.a.test", "y=2; Domain=A.test; Path=/p"));
  ASSERT_TRUE(m.SetCookie("www.a.test", "Y=3; Domain=a.test; Path=/p"));  // the same cookie again
  ASSERT_TRUE(m.SetCookie("www.a.test", "y=4; Domain=a.test; Path=/q"));  // another path: another cookie
  EXPECT_EQ(m.DomainKeys(), (std::vector<AnsiString>{"a.test", "www.b.test"}));
  // FindDomain and GetOrAddCookie hand out pointers into the store, so the lock is held while
  // those pointers are used.
  std::lock_guard lock(m.Lock());
  TCookieCollection* a = m.FindDomain("A.TEST");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Count(), 2);
  // Y=3 replaced y=2 on the same path: names match regardless of case, and the newer spelling is
  // stored, as the Assign below shows.
  EXPECT_EQ(a->FindByName("y")->Value, "3");
  EXPECT_EQ(a->Find("y", "/q")->Value, "4");
  EXPECT_EQ(m.FindDomain("c.test"), nullptr);

  TCookie* made = m.GetOrAddCookie("c.test", "new");
  // Domain and name are both matched regardless of case, so the second call finds the cookie the
  // first one made.
  EXPECT_EQ(made, m.GetOrAddCookie("C.test", "NEW"));
  EXPECT_EQ(made->Domain, "c.test");
  EXPECT_EQ(m.FindDomain("c.test")->Count(), 1);

  // AssignTo copies every field of the cookie.
  TCookie* source = a->FindByName("y");
  source->Expires = 50000.5;
  source->Secure = true;
  made->Assign(source);
  EXPECT_EQ(made->Name, "Y");
  EXPECT_EQ(made->Value, "3");
  EXPECT_EQ(made->Path, "/p");
  EXPECT_EQ(made->Domain, "a.test");
  EXPECT_EQ(made->Expires, 50000.5);
  EXPECT_TRUE(made->Secure);
  EXPECT_FALSE(made->HostOnly);
  TCookieCollection other;
  // A collection cannot take its contents from a single cookie; the mismatch throws EConvertError.
  EXPECT_THROW(other.Assign(source), EConvertError);
}

}  // namespace
