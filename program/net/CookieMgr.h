#pragma once

// The process-wide cookie store shared by every HTTP client, and the HTTP date routines.
//
// The store keeps one TCookieCollection per domain key (lower case, without a port or a
// leading dot), sorted by key. Cookies follow RFC 6265's matching: a cookie without a Domain
// attribute belongs to its host alone; one with a Domain is sent to that domain and its
// sub-domains, and is refused when the responding host is not inside that domain (or is an
// address literal), or when the domain is a public suffix ("com", "co.uk", "github.io": the
// public-suffix list of libpsl) other than the host itself. Within a domain a cookie is known
// by its name and path. Paths match by RFC 6265's path rule, the default path being the
// request path's folder. Secure cookies go out only over TLS. Values are sent exactly as
// received, in the order the cookies were first stored. Expires and Max-Age are honoured;
// expired cookies are forgotten before a header is built.
//
// Threads: any. Every call runs under the manager's lock, which the same thread may take
// again; GetOrAddCookie and FindDomain hand out objects of the store, so a caller holds
// Lock() for as long as it uses them.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "rtl/SysTypes.h"
#include "vcl/Collection.h"

class TCookie : public TCollectionItem {
  BRANTWELL_CLASS(TCookie, TCollectionItem)

 public:
  explicit TCookie(TCollection* collection) : TCollectionItem(collection) {}

  AnsiString Name;
  AnsiString Value;
  AnsiString Path;
  AnsiString Domain;       // lower case, without a leading dot
  TDateTime Expires = -1;  // local time; -1 = a session cookie
  bool Secure = false;
  bool HostOnly = true;    // no Domain attribute: only this very host
  uint64_t Created = 0;    // order of first storing, across the whole store

 protected:
  // Copies every field to another TCookie; any other target as the base class does.
  void AssignTo(TPersistent* dest) override;
};

// The cookies of one domain key, in the order they were added.
class TCookieCollection : public TCollection {
  BRANTWELL_CLASS(TCookieCollection, TCollection)

 public:
  TCookieCollection() : TCollection(TCookie::StaticClass()) {}

  TCookie* Cookie(int index) const { return static_cast<TCookie*>(Items(index)); }
  // The first cookie named `name` (letter case ignored), nil when none.
  TCookie* FindByName(const AnsiString& name) const;
  // The cookie named `name` (letter case ignored) with exactly this path, nil when none.
  TCookie* Find(const AnsiString& name, const AnsiString& path) const;
  // A new cookie with its domain and name set.
  TCookie* AddCookie(const AnsiString& domain, const AnsiString& name);

  class Iterator {
   public:
    Iterator(const TCookieCollection* owner, int index) : m_owner(owner), m_index(index) {}
    TCookie* operator*() const { return m_owner->Cookie(m_index); }
    Iterator& operator++() {
      ++m_index;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

   private:
    const TCookieCollection* m_owner;
    int m_index;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, Count()}; }
};

class TCookieManager {
 public:
  // A domain keeps at most this many cookies; the oldest goes first.
  static constexpr int kMaxCookiesPerDomain = 50;

  TCookieManager();
  ~TCookieManager();

  // Stores one Set-Cookie value received from `authority` (host, or host:port) for a request
  // of `requestPath`. Returns false when the cookie was refused.
  bool SetCookie(const AnsiString& authority, const AnsiString& headerValue, const AnsiString& requestPath = "/");
  // The Cookie header text for a request; empty when nothing matches.
  AnsiString GetCookieHeader(const AnsiString& authority, const AnsiString& path, bool secure);
  // The domain's collection (made when missing), then its cookie of that name and path (made
  // when missing). Under Lock().
  TCookie* GetOrAddCookie(const AnsiString& domain, const AnsiString& name, const AnsiString& path = "/");
  // The collection of a domain key (letter case ignored), nil when none. Under Lock().
  TCookieCollection* FindDomain(const AnsiString& domain);
  void PurgeExpired();
  // Frees every collection.
  void Clear();
  // The domain keys in their sorted order, and the number of cookies stored.
  std::vector<AnsiString> DomainKeys();
  int Count();

  std::recursive_mutex& Lock() { return FLock; }

 private:
  std::recursive_mutex FLock;
  std::map<AnsiString, std::unique_ptr<TCookieCollection>> FDomains;  // guarded by FLock
  uint64_t FNextCreated = 1;                                          // guarded by FLock
};

TCookieManager& GetCookieManager();

// True when `domain` (lower case, no leading dot) is a public suffix, under which nobody may
// set a cookie for all its sites.
bool IsPublicSuffix(const AnsiString& domain);

// The host of an authority ("host", "host:port", "[v6]:port"), lower case, without brackets.
AnsiString AuthorityHost(const AnsiString& authority);

// Parses the usual HTTP date forms (RFC 1123, RFC 850, asctime, numeric zones) into local time;
// 0 when the text is empty or unreadable.
TDateTime ParseHttpDate(const AnsiString& text);
// RFC 1123 layout in UTC of a local time: "SUN, 06 Nov 1994 08:49:37 GMT".
AnsiString FormatHttpDate(TDateTime localTime);

// Conversions between local TDateTime and UTC TDateTime, each using the zone rule in force at
// that moment.
TDateTime LocalToUtc(TDateTime local);
TDateTime UtcToLocal(TDateTime utc);
