/*
 * Keeps the process-wide cookie store and parses and formats HTTP dates. SetCookie splits a
 * Set-Cookie value into a name, a value and attributes, and checks any Domain attribute against
 * the responding host and the public-suffix list. It then turns Max-Age or Expires into a local
 * expiry and stores the cookie through GetOrAddCookie in the collection of its domain key.
 * GetCookieHeader first purges expired cookies, then gathers the cookies whose domain key,
 * host-only flag, Secure flag and path fit the request, and joins them in order of their Created
 * number. ParseHttpDate reads a date in its own zone and converts it to local time; FormatHttpDate
 * goes the other way through LocalToUtc. Every TCookieManager method that touches FDomains takes
 * the recursive lock, and SetCookie holds it across GetOrAddCookie.
 */
#include "program/net/CookieMgr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include <libpsl.h>

#include "rtl/DateTime.h"

namespace {

// The TDateTime day number that ToSeconds treats as time_t zero; a day counts as 86400 seconds.
constexpr double kUnixEpochDays = 25569.0;

AnsiString Lower(AnsiString text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

AnsiString Upper(AnsiString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Strips every byte up to and including a space, control bytes among them, from both ends; an
// all-blank text gives an empty one.
AnsiString Trim(const AnsiString& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

AnsiString TrimLeft(const AnsiString& text) {
  size_t begin = 0;
  while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  return text.substr(begin);
}

bool IsAddressLiteral(const AnsiString& host) {
  if (host.find(':') != AnsiString::npos) return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

// RFC 6265 5.1.3.
bool DomainMatches(const AnsiString& host, const AnsiString& domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.' && !IsAddressLiteral(host);
}

// RFC 6265 5.1.4.
bool PathMatches(const AnsiString& requestPath, const AnsiString& cookiePath) {
  // Request path "/docs/a" matches cookie path "/docs" (the next character is '/') and "/docs/"
  // (the cookie path ends in '/'); "/docsx" does not match "/docs".
  if (requestPath == cookiePath) return true;
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0 || requestPath.size() < cookiePath.size()) return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The folder of the request path with the query dropped: "/a/b/c?x=1" gives "/a/b", "/a" gives
// "/", and a path not starting with '/' gives "/".
AnsiString DefaultPath(const AnsiString& requestPath) {
  AnsiString path = requestPath.substr(0, requestPath.find('?'));
  if (path.empty() || path[0] != '/') return "/";
  const size_t last = path.rfind('/');
  return last == 0 ? "/" : path.substr(0, last);
}

// Whole seconds since time_t zero, rounded. NaN, infinities and values beyond ±1e13 seconds give
// false, which keeps the cast to time_t in range.
bool ToSeconds(TDateTime value, time_t& seconds) {
  const double s = std::round((value - kUnixEpochDays) * 86400.0);
  if (!std::isfinite(s) || s < -1e13 || s > 1e13) return false;
  seconds = static_cast<time_t>(s);
  return true;
}

// A seconds value of 60 is clamped to 59 because TryEncodeTime takes none above 59. A date or time
// that cannot be encoded gives 0.
TDateTime FromTm(const std::tm& tm) {
  TDateTime date;
  TDateTime time;
  if (!TryEncodeDate(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1), static_cast<Word>(tm.tm_mday), date) ||
      !TryEncodeTime(static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min), static_cast<Word>(std::min(tm.tm_sec, 59)), 0, time))
    return 0;
  return date + time;
}

// Splits off the text up to `separator` (removed), leaving the rest trimmed on the left.
AnsiString TakeToken(AnsiString& text, char separator) {
  // With no separator the whole text is the token and text becomes empty.
  const size_t at = text.find(separator);
  AnsiString token = text.substr(0, at);
  text = at == AnsiString::npos ? AnsiString() : TrimLeft(text.substr(at + 1));
  return token;
}

// At most 9 digits are allowed, so stoi cannot overflow an int. Signs, blanks and empty text give
// false and leave value as it was.
bool ReadNumber(const AnsiString& text, int& value) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return false;
  value = std::stoi(text);
  return true;
}

// Gives 1 for "jan" through 12 for "Dec", in any letter case, and 0 for anything else, including a
// full name such as "November".
int MonthOf(const AnsiString& token) {
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const AnsiString upper = Upper(token);
  for (int i = 0; i < 12; ++i) {
    if (upper == kMonths[i]) return i + 1;
  }
  return 0;
}

constexpr const char* kWeekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Reads the date and time at the front of `text` (as UTC of the text's own zone); the zone text
// is left in `text`. False when unreadable.
bool ParseDateTime(AnsiString& text, TDateTime& result) {
  // For "Sun, 06 Nov 1994 08:49:37 GMT" the weekday is dropped and the separator is ' ', giving
  // day 6, month 11, year 1994 and clock 08:49:37, with "GMT" left in text.
  text = Trim(text);
  if (text.size() >= 3) {
    const AnsiString head = Upper(text.substr(0, 3));
    if (std::find_if(std::begin(kWeekdays), std::end(kWeekdays), [&](const char* d) { return head == d; }) != std::end(kWeekdays)) {
      // "Sun,06 Nov ..." gets a blank after the comma, so the TakeToken below drops only the
      // weekday.
      if (text.size() > 4 && text[3] == ',' && text[4] != ' ') text.insert(4, " ");
      TakeToken(text, ' ');
    }
  }
  // A dash before the first blank marks the RFC 850 form: "06-Nov-94 08:49:37 GMT" splits on '-'
  // into 06, Nov and 94.
  const size_t firstBlank = text.find(' ');
  const size_t dash = text.find('-', 1);
  const char separator = dash != AnsiString::npos && dash < firstBlank ? '-' : ' ';
  int day = 1;
  int month = 0;
  const AnsiString first = TakeToken(text, separator);
  // Month-first order is the asctime form ("Nov  6 ..."). An unreadable day falls back to 1.
  if (MonthOf(first)) {
    month = MonthOf(first);
    if (!ReadNumber(TakeToken(text, separator), day)) day = 1;
  } else {
    if (!ReadNumber(first, day)) day = 1;
    month = MonthOf(TakeToken(text, separator));
  }
  int year = 0;
  const AnsiString yearToken = TakeToken(text, ' ');
  // In the asctime form the year comes last. For "Sun Nov  6 08:49:37 1994" the token here is
  // "08:49:37", so the year is read from what follows, and the clock token is put back in front of
  // any remaining zone text.
  if (!ReadNumber(yearToken, year)) {
    const AnsiString rest = Trim(text);
    const size_t blank = rest.find(' ');
    if (!ReadNumber(rest.substr(0, blank), year)) return false;
    text = yearToken + (blank == AnsiString::npos ? AnsiString() : rest.substr(blank));
  }
  // Two-digit years 0..79 become 2000..2079, and 80..99 become 1980..1999; larger values stay as
  // given.
  if (year < 80) {
    year += 2000;
  } else if (year < 100) {
    year += 1900;
  }
  TDateTime date;
  if (month == 0 || year > 9999 || !TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), date)) return false;
  bool am = false;
  bool pm = false;
  // An AM or PM marker ends the text used for the clock. 12 AM becomes hour 0, and hours 1..11 PM
  // gain 12.
  if (size_t at = text.find("AM"); at != AnsiString::npos) {
    am = true;
    text = text.substr(0, at);
  } else if (size_t at2 = text.find("PM"); at2 != AnsiString::npos) {
    pm = true;
    text = text.substr(0, at2);
  }
  TDateTime time = 0;
  // Without a colon there is no clock and the time stays at midnight; missing minute or second
  // parts read as 0.
  if (text.find(':') != AnsiString::npos) {
    AnsiString clock = TakeToken(text, ' ');
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadNumber(TakeToken(clock, ':'), hour)) hour = 0;
    if (!ReadNumber(TakeToken(clock, ':'), minute)) minute = 0;
    if (!ReadNumber(clock, second)) second = 0;
    if (am && hour == 12) hour = 0;
    if (pm && hour < 12) hour += 12;
    if (second == 60) second = 59;  // a leap second
    if (!TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute), static_cast<Word>(second), 0, time)) return false;
  }
  result = date + time;
  return true;
}

}  // namespace

// ToSeconds treats the local value as if it were UTC, so gmtime_r yields the local wall-clock
// fields. mktime with tm_isdst -1 then resolves those fields under the local zone rules into a
// true moment, and the UTC fields of that moment are returned. On any failure the input comes back
// unchanged.
TDateTime LocalToUtc(TDateTime local) {
  std::tm tm{};
  time_t seconds;
  if (!ToSeconds(local, seconds)) return local;
  // The local wall-clock time read back through the zone rules of that date.
  gmtime_r(&seconds, &tm);
  tm.tm_isdst = -1;
  const time_t moment = mktime(&tm);
  if (moment == static_cast<time_t>(-1)) return local;
  std::tm utc{};
  gmtime_r(&moment, &utc);
  return FromTm(utc);
}

// The inverse of LocalToUtc: the fields of the UTC moment in local time, or the input unchanged
// when it cannot be converted.
TDateTime UtcToLocal(TDateTime utc) {
  time_t seconds;
  if (!ToSeconds(utc, seconds)) return utc;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return utc;
  return FromTm(local);
}

// Only a numeric zone shifts the time; named zones such as "GMT" leave zone at 0. For "...
// 10:00:00 +0130" the zone is 90/1440 of a day, so the UTC time is 08:30, which is then converted
// to local time.
TDateTime ParseHttpDate(const AnsiString& text) {
  if (text.empty()) return 0;
  AnsiString rest = text;
  TDateTime parsed = 0;
  if (!ParseDateTime(rest, parsed)) return 0;
  rest = Trim(rest);
  double zone = 0;
  // A zone needs a sign and at least four more characters; unreadable hour or minute digits count
  // as 0.
  if (rest.size() >= 5 && (rest[0] == '+' || rest[0] == '-')) {
    int hours = 0;
    int minutes = 0;
    if (!ReadNumber(rest.substr(1, 2), hours)) hours = 0;
    if (!ReadNumber(rest.substr(3, 2), minutes)) minutes = 0;
    zone = (hours * 60 + minutes) / 1440.0;
    if (rest[0] == '-') zone = -zone;
  }
  return UtcToLocal(parsed - zone);
}

// A date that cannot be decoded returns empty text. The month indexes the table from 1, and
// DayOfWeek's value 1 is taken as the first entry of kWeekdays.
AnsiString FormatHttpDate(TDateTime localTime) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TDateTime utc = LocalToUtc(localTime);
  Word year, month, day, hour, minute, second, ms;
  try {
    DecodeDateTime(utc, year, month, day, hour, minute, second, ms);
  } catch (...) {
    return {};
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT", kWeekdays[DayOfWeek(utc) - 1], day,
                kMonths[month - 1], year, hour, minute, second);
  return buffer;
}

// "[::1]:8080" gives "::1", "fe80::1" (more than one colon) stays whole, and "Example.COM:443"
// gives "example.com".
AnsiString AuthorityHost(const AnsiString& authority) {
  AnsiString host = authority;
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    host = host.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1);
  } else if (host.find(':') != host.rfind(':')) {
    // A bare IPv6 address.
  } else if (size_t colon = host.find(':'); colon != AnsiString::npos) {
    host = host.substr(0, colon);
  }
  return Lower(host);
}

namespace {

// The public-suffix list: the newest of libpsl's built-in copy and the system's data file.
const psl_ctx_t* PublicSuffixList() {
  // The list is chosen once, on the first call, and kept for the life of the process; psl_builtin
  // is the fallback when psl_latest finds nothing.
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

}  // namespace

// An empty domain counts as a public suffix, so it is never accepted as a cookie domain.
bool IsPublicSuffix(const AnsiString& domain) {
  if (domain.empty()) return true;
  if (const psl_ctx_t* list = PublicSuffixList()) return psl_is_public_suffix(list, domain.c_str()) != 0;
  // Without any list, at least a top-level domain is one.
  return domain.find('.') == AnsiString::npos;
}

void TCookie::AssignTo(TPersistent* dest) {
  auto* cookie = dynamic_cast<TCookie*>(dest);
  if (!cookie) {
    inherited::AssignTo(dest);
    return;
  }
  // The place in a store (Created) stays the target's own.
  cookie->Name = Name;
  cookie->Value = Value;
  cookie->Path = Path;
  cookie->Domain = Domain;
  cookie->Expires = Expires;
  cookie->Secure = Secure;
  cookie->HostOnly = HostOnly;
}

// A linear scan comparing lower-cased names. When the same name exists under several paths, the
// first one in collection order is returned.
TCookie* TCookieCollection::FindByName(const AnsiString& name) const {
  const AnsiString wanted = Lower(name);
  for (TCookie* cookie : *this) {
    if (Lower(cookie->Name) == wanted) return cookie;
  }
  return nullptr;
}

TCookie* TCookieCollection::Find(const AnsiString& name, const AnsiString& path) const {
  const AnsiString wanted = Lower(name);
  for (TCookie* cookie : *this) {
    if (cookie->Path == path && Lower(cookie->Name) == wanted) return cookie;
  }
  return nullptr;
}

// Only the domain and name are set here; the path and Created are set afterwards by
// GetOrAddCookie, and the other fields keep TCookie's defaults.
TCookie* TCookieCollection::AddCookie(const AnsiString& domain, const AnsiString& name) {
  auto* cookie = static_cast<TCookie*>(Add());
  cookie->Domain = domain;
  cookie->Name = name;
  return cookie;
}

// A function-local static, built on first use and destroyed at process exit, when its destructor
// clears the store.
TCookieManager& GetCookieManager() {
  static TCookieManager manager;
  return manager;
}

TCookieManager::TCookieManager() = default;

TCookieManager::~TCookieManager() { Clear(); }

// The collection stays owned by the map. The pointer is valid only while the caller holds Lock()
// and neither PurgeExpired nor Clear erases that domain.
TCookieCollection* TCookieManager::FindDomain(const AnsiString& domain) {
  std::lock_guard lock(FLock);
  const auto found = FDomains.find(Lower(domain));
  return found == FDomains.end() ? nullptr : found->second.get();
}

// operator[] inserts an empty slot for a new key, which is filled right after. A cookie found by
// name and path keeps its Created number, so updating it does not move it in header order. At
// kMaxCookiesPerDomain (50) the cookie with the smallest Created is deleted before the new one is
// added, so the count stays at 50.
TCookie* TCookieManager::GetOrAddCookie(const AnsiString& domain, const AnsiString& name, const AnsiString& path) {
  std::lock_guard lock(FLock);
  std::unique_ptr<TCookieCollection>& collection = FDomains[Lower(domain)];
  if (!collection) collection = std::make_unique<TCookieCollection>();
  if (TCookie* cookie = collection->Find(name, path)) return cookie;
  if (collection->Count() >= kMaxCookiesPerDomain) {
    // The oldest one makes room.
    int oldest = 0;
    for (int i = 1; i < collection->Count(); ++i) {
      if (collection->Cookie(i)->Created < collection->Cookie(oldest)->Created) oldest = i;
    }
    collection->Delete(oldest);
  }
  TCookie* cookie = collection->AddCookie(Lower(domain), name);
  cookie->Path = path;
  // Created numbers are shared across all domains, which gives GetCookieHeader a single store-wide
  // order.
  cookie->Created = FNextCreated++;
  return cookie;
}

bool TCookieManager::SetCookie(const AnsiString& authority, const AnsiString& headerValue, const AnsiString& requestPath) {
  // Split at ";" (a part beginning with a double quote runs to its closing quote).
  std::vector<AnsiString> parts;
  // A quote opens a quoted run only as the first non-blank character of a part. Inside that run a
  // ';' stays part of the text until the next quote.
  AnsiString part;
  bool quoted = false;
  for (char c : headerValue) {
    if (c == '"' && Trim(part).empty()) quoted = true;
    else if (c == '"' && quoted) quoted = false;
    if (c == ';' && !quoted) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  // parts holds at least one entry here, so this test refuses only an empty or blank first part.
  if (parts.empty() || Trim(parts[0]).empty()) return false;
  // Text without '=' becomes the name with an empty value; both name and value are trimmed.
  auto split = [](const AnsiString& text, AnsiString& name, AnsiString& value) {
    const size_t eq = text.find('=');
    name = Trim(text.substr(0, eq));
    value = eq == AnsiString::npos ? AnsiString() : Trim(text.substr(eq + 1));
  };
  AnsiString name, value;
  split(parts[0], name, value);
  // Values of up to 4096 bytes are accepted.
  if (name.empty() || value.size() >= 4097) return false;
  // Control bytes would break the request head they are sent back in.
  for (char c : name + value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  const AnsiString host = AuthorityHost(authority);
  AnsiString domainAttribute;
  AnsiString expiresText;
  AnsiString maxAge;
  AnsiString path;
  bool secure = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    AnsiString attribute, attributeValue;
    split(parts[i], attribute, attributeValue);
    // Attribute names ignore letter case. Unknown attributes are skipped, and a repeated attribute
    // keeps its last value. A Path that does not start with '/' is ignored, which leaves the
    // default path.
    attribute = Lower(attribute);
    if (attribute == "domain") {
      domainAttribute = Lower(attributeValue);
    } else if (attribute == "path") {
      if (!attributeValue.empty() && attributeValue[0] == '/') path = attributeValue;
    } else if (attribute == "expires") {
      expiresText = attributeValue;
    } else if (attribute == "max-age") {
      maxAge = attributeValue;
    } else if (attribute == "secure") {
      secure = true;
    }
  }
  while (!domainAttribute.empty() && domainAttribute[0] == '.') domainAttribute.erase(0, 1);
  AnsiString domain = host;
  bool hostOnly = true;
  if (!domainAttribute.empty()) {
    if (!DomainMatches(host, domainAttribute)) return false;
    if (IsPublicSuffix(domainAttribute)) {
      // A public suffix names every site under it; only the host that is the suffix itself
      // (a site at "github.io") may keep a cookie there, for itself alone.
      if (host != domainAttribute) return false;
    } else {
      hostOnly = host == domainAttribute && IsAddressLiteral(host);
    }
    domain = domainAttribute;
  }
  // Reached when the host is empty and there is no Domain attribute, as with an empty authority.
  if (domain.empty()) return false;
  if (path.empty()) path = DefaultPath(requestPath);
  // -1 marks a session cookie. Max-Age wins over Expires: "3600" gives Now() + 0.041667 days,
  // while 0 or any negative value gives Now() - 1, so the next purge drops the cookie. An
  // unreadable Max-Age leaves a session cookie and Expires is not read; an unreadable Expires date
  // expires the cookie at once.
  TDateTime expires = -1;
  if (!maxAge.empty()) {
    const bool negative = maxAge[0] == '-';
    int seconds = 0;
    if (ReadNumber(negative ? maxAge.substr(1) : maxAge, seconds)) {
      expires = negative || seconds == 0 ? Now() - 1 : Now() + seconds / 86400.0;
    }
  } else if (!expiresText.empty()) {
    const TDateTime when = ParseHttpDate(expiresText);
    expires = when == 0 ? Now() - 1 : when;
  }
  // The lock is held across GetOrAddCookie, which locks the recursive mutex again on the same
  // thread, so the returned cookie cannot be deleted before its fields are written. Name is
  // rewritten because Find ignores letter case, so the latest spelling is kept.
  std::lock_guard lock(FLock);
  TCookie* cookie = GetOrAddCookie(domain, name, path);
  cookie->Name = name;
  cookie->Value = value;
  cookie->Expires = expires;
  cookie->Secure = secure;
  cookie->HostOnly = hostOnly;
  return true;
}

void TCookieManager::PurgeExpired() {
  std::lock_guard lock(FLock);
  const TDateTime now = Now();
  for (auto it = FDomains.begin(); it != FDomains.end();) {
    TCookieCollection& collection = *it->second;
    // Walks backwards so that a Delete does not shift the entries still to be visited; domains
    // left empty are erased from the map.
    for (int i = collection.Count() - 1; i >= 0; --i) {
      const TCookie* cookie = collection.Cookie(i);
      if (cookie->Expires != -1 && cookie->Expires < now) collection.Delete(i);
    }
    it = collection.Count() == 0 ? FDomains.erase(it) : std::next(it);
  }
}

AnsiString TCookieManager::GetCookieHeader(const AnsiString& authority, const AnsiString& path, bool secure) {
  PurgeExpired();
  const AnsiString host = AuthorityHost(authority);
  // The query is removed, and an empty path is read as "/".
  AnsiString requestPath = path.substr(0, path.find('?'));
  if (requestPath.empty()) requestPath = "/";
  std::lock_guard lock(FLock);
  std::vector<const TCookie*> matching;
  for (const auto& [key, collection] : FDomains) {
    // Host "a.example.com" reads the keys "a.example.com" and "example.com" but not
    // "b.example.com"; host-only cookies still need the exact host.
    if (key != host && !DomainMatches(host, key)) continue;
    for (const TCookie* cookie : *collection) {
      if (cookie->Secure && !secure) continue;
      if (cookie->HostOnly && host != cookie->Domain) continue;
      if (!PathMatches(requestPath, cookie->Path)) continue;
      matching.push_back(cookie);
    }
  }
  // Cookies gathered from several keys are put back into store-wide Created order before being
  // joined as "a=1; b=2".
  std::sort(matching.begin(), matching.end(),
            [](const TCookie* a, const TCookie* b) { return a->Created < b->Created; });
  AnsiString text;
  for (const TCookie* cookie : matching) {
    if (!text.empty()) text += "; ";
    text += cookie->Name + "=" + cookie->Value;
  }
  return text;
}

void TCookieManager::Clear() {
  std::lock_guard lock(FLock);
  FDomains.clear();
}

// Keys come out in std::map order, sorted by byte value.
std::vector<AnsiString> TCookieManager::DomainKeys() {
  std::lock_guard lock(FLock);
  std::vector<AnsiString> keys;
  for (const auto& entry : FDomains) keys.push_back(entry.first);
  return keys;
}

// Expired cookies that have not yet been purged are included in the count.
int TCookieManager::Count() {
  std::lock_guard lock(FLock);
  int count = 0;
  for (const auto& entry : FDomains) count += entry.second->Count();
  return count;
}
