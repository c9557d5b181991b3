/*
 * Tests loading XML documents from files and strings. Missing paths and folders give null. A
 * malformed file still gives a document that carries the error's code, line and URL. Names are
 * matched whatever their case or delimiter. Only regular files within the size limit are read. The
 * remaining tests cover the declaration node, replacing the document element, and an empty
 * document.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "XMLTestHelpers.h"
#include "platform/testing/FifoWait.h"

namespace {

// The prefix keeps these fixtures apart from other files in the shared test folder.
WideString TempFile(const char* name) { return U16(std::string(::testing::TempDir()) + "brantwell_xml_" + name); }

void WriteFile(const WideString& path, const std::string& bytes) {
  // Binary mode keeps "\r\n" as written; the expected error line below depends on it.
  std::ofstream(U8(path), std::ios::binary) << bytes;
}

TEST(XMLDocument, LoadXMLFile) {
  EXPECT_EQ(LoadXMLFile(TempFile("none.xml")), nullptr);
  EXPECT_EQ(LoadXMLFile(U16(::testing::TempDir())), nullptr);

  const WideString path = TempFile("bad.xml");
  WriteFile(path, "<root>\r\n<a,/></root>");
  IXMLDocumentPtr document = LoadXMLFile(path);
  ASSERT_TRUE(document);
  // The error is recorded, not raised, and the root parsed before the bad tag is still there. Its
  // line is 2 because "\r\n" counts as a single break.
  EXPECT_EQ(document->GetParseError()->GetErrorCode(), 10);
  EXPECT_EQ(document->GetParseError()->GetLine(), 2);
  EXPECT_EQ(document->GetParseError()->GetURL(), U8(path));
  EXPECT_EQ(document->GetDocumentElement()->GetNodeName(), u"root");

  WriteFile(path, "plain text");
  document = LoadXMLFile(path);
  // Text without any markup is not an error; it becomes the document's one child node.
  EXPECT_EQ(document->GetParseError()->GetErrorCode(), 0);
  EXPECT_EQ(document->GetChildNodes()->GetCount(), 1);

  document->SaveToFile(path, ofNone, 65001);
  std::remove(U8(path).c_str());
}

// Form files are named as the program spells their classes, which need not be the case on
// disk; older designs also write "\" between folders.
TEST(XMLDocument, LoadXMLFileFindsTheFileAsTheKernelDoes) {
  const std::string folder = std::string(::testing::TempDir()) + "brantwell_xml_forms";
  ::mkdir(folder.c_str(), 0700);
  const WideString path = U16(folder + "/TMainForm.xfm");
  WriteFile(path, "<TMainForm Caption=\"x\"/>");
  // These three names differ from the file on disk in case or delimiter, and each must reach that
  // same file.
  for (const char* name : {"/tmainform.XFM", "\\TMainForm.xfm", "/TMAINFORM.xfm"}) {
    SCOPED_TRACE(name);
    IXMLDocumentPtr document = LoadXMLFile(U16(folder + name));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetDocumentElement()->GetNodeName(), u"TMainForm");
  }
  // A name that differs by more than case is not found.
  EXPECT_EQ(LoadXMLFile(U16(folder + "/TMainForm2.xfm")), nullptr);
  std::remove(U8(path).c_str());
  ::rmdir(folder.c_str());
}

// A skin or form file named by a user may be anything: only a regular file of an XML
// document's size is read, and anything else raises at once instead of hanging.
TEST(XMLDocument, OnlyARegularFileOfADocumentsSizeIsLoaded) {
  const std::string folder = std::string(::testing::TempDir()) + "brantwell_xml_not_files";
  std::filesystem::remove_all(folder);
  // A folder whose name ends in ".xml" must be refused as a folder.
  std::filesystem::create_directories(folder + "/folder.xml");
  ASSERT_EQ(::mkfifo((folder + "/fifo.xml").c_str(), 0600), 0);
  // A link to /dev/zero leads to a device, not a regular file, and reading it would never end.
  std::filesystem::create_symlink("/dev/zero", folder + "/zero.xml");
  std::ofstream(folder + "/huge.xml", std::ios::binary) << "<root/>";
  // resize_file makes the file one byte past the limit without writing its contents.
  std::filesystem::resize_file(folder + "/huge.xml", kMaxXMLFileBytes + 1);
  const std::pair<const char*, const char*> cases[] = {
      {"fifo.xml", "it is not a file"},
      {"zero.xml", "it is not a file"},
      {"folder.xml", "it is a folder"},
      {"huge.xml", "it is larger than 64 MiB"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    // A call that waits on the FIFO fails the test instead of hanging it.
    const auto loaded = platform::testing::UnlessItWaitsOn((folder + "/fifo.xml"), [&]() -> std::string {
      try {
        NewXMLDocument()->Load(U16(path));
        return "loaded";
      } catch (const EFOpenError& error) {
        return error.Message();
      }
    });
    // An empty result means the load waited on the FIFO; the helper has already failed the test,
    // so the case is skipped.
    if (!loaded) continue;
    EXPECT_EQ(*loaded, "Cannot open file \"" + path + "\": " + reason);
  }
  std::filesystem::remove_all(folder);
}

TEST(XMLDocument, EmptyDocumentGainsAnElementWhenAsked) {
  // An empty string gives an empty document. Asking for its element creates one with an empty name
  // and adds it as the only child.
  IXMLDocumentPtr document = LoadXMLString("");
  EXPECT_TRUE(document->IsEmpty());
  IXMLElementPtr element = document->GetDocumentElement();
  EXPECT_EQ(element->GetNodeName(), u"");
  EXPECT_EQ(document->GetChildNodes()->GetCount(), 1);
}

TEST(XMLDocument, Declaration) {
  IXMLDocumentPtr document = Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>");
  EXPECT_EQ(document->GetEncoding(), u"utf-8");
  EXPECT_EQ(document->GetVersion(), u"1.0");
  EXPECT_EQ(document->GetStandalone(), u"");
  document->SetEncoding(u"utf-16");
  // With a declaration present, the new encoding rewrites that node's value instead of adding a
  // node.
  EXPECT_EQ(document->GetChildNodes()->GetCount(), 2);
  EXPECT_EQ(document->GetFirstChild()->GetNodeValue(), u"version=\"1.0\" encoding=\"utf-16\"");

  IXMLDocumentPtr bare = Parse("<a/>");
  // A document without a declaration gains one named "xml" as its first child.
  bare->SetVersion(u"1.0");
  EXPECT_EQ(bare->GetFirstChild()->GetNodeName(), u"xml");
  EXPECT_EQ(bare->GetFirstChild()->GetNodeValue(), u"version=\"1.0\"");
}

TEST(XMLDocument, DocumentElementAndElementsByTagName) {
  IXMLDocumentPtr document = Parse("<!--c--><a><a/></a>");
  // Two "a" elements are nested here, yet the count expected is 1.
  EXPECT_EQ(document->GetElementsByTagName(u"a")->GetCount(), 1);
  IXMLElementPtr replacement = document->CreateElement(u"b");
  document->SetDocumentElement(replacement);
  EXPECT_EQ(document->GetDocumentElement(), replacement);
  // The comment before the old element stays, so the document still has two children.
  EXPECT_EQ(document->GetChildNodes()->GetCount(), 2);
  EXPECT_EQ(replacement->GetOwnerDocument(), document);
}

}  // namespace
