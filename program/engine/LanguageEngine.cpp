/*
 * Wraps the language engine's lookups. LanguageText fetches a text and reports keys the language
 * lacks, and LanguageFormat fills a text's format specifiers with a fallback to the English text.
 * A process-wide miss hook decides where the reports go.
 */
#include "program/engine/LanguageEngine.h"

#include <cstdlib>
#include <utility>

#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/Unicode.h"
#include "program/core/LogFile.h"
#include "rtl/Exceptions.h"

namespace {

TLanguageMissHook& MissHook() {
  // The hook is built on first use, so a hook installed before any lookup is already in place for
  // it.
  static TLanguageMissHook hook;
  return hook;
}

}  // namespace

WideString LanguageText(std::u16string_view key) {
  // The view need not end in a zero, so it is copied before being passed to the engine.
  const WideString zeroTerminated(key);
  WideString text(MLGetText(zeroTerminated.c_str()));
  const TLanguageMissHook& hook = MissHook();
  // The extra MLHasText lookup is made only when a miss would be reported somewhere.
  if (hook || std::getenv("BRANTWELL_DEBUG_OUTPUT") != nullptr) {
    if (MLHasText(zeroTerminated.c_str()) == 0) {
      if (hook) hook(key);
      else OutputDebugStringA(("the language has no text for '" + platform::Utf16ToUtf8(key) + "'\n").c_str());
    }
  }
  return text;
}

WideString LanguageFormat(std::u16string_view key, std::initializer_list<TVarRec> args) {
  const WideString text = LanguageText(key);
  try {
    return WideFormat(text, args);
  } catch (const EConvertError&) {
  }
  // The translated text is quoted at a length a log line can hold.
  const std::string quoted = platform::Utf16ToUtf8(std::u16string_view(text).substr(0, 200));
  WriteLog("The language text of '" + platform::Utf16ToUtf8(key) + "' does not fit its format; the English text is shown: '" +
           quoted + (text.size() > 200 ? "...'" : "'"));
  const WideString zeroTerminated(key);
  const WideString english(MLGetEnglishText(zeroTerminated.c_str()));
  try {
    return WideFormat(english, args);
  } catch (const EConvertError&) {
    return english;
  }
}

TLanguageMissHook SetLanguageMissHook(TLanguageMissHook hook) { return std::exchange(MissHook(), std::move(hook)); }
