/*
 * Turns a skin's XML into the engine's objects and finds its files on disk. ReadSkinFileRoot walks
 * the Item elements of a file, ReadSkinItem walks each item's Parts, Slices, Graphic and MapList,
 * and ReadPart walks each part's States. ReadState starts from the state read just before it, so
 * the order of State elements matters. TFSFileSkinReader finds skin folders under the root folder,
 * loads the XML documents and loads pictures under a size cap. TSkinShareImageList keeps shared
 * pictures sorted by name without regard to case, so each name is found by binary search and held
 * once.
 */
#include "program/skin/SkinReader.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/gdi/PictureReader.h"
#include "platform/kernel/ProgramFolder.h"
#include "program/imaging/BitmapUtils.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinSlice.h"
#include "program/skin/SkinXml.h"
#include "rtl/FileNames.h"
#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"

using namespace skin;

namespace {

// A + B held to the 32-bit range: skin files may hold any numbers.
int32_t Sum(int64_t a, int64_t b) {
  // The 64-bit sum cannot overflow for 32-bit inputs, and the clamp keeps the result in range:
  // Sum(2147483000, 1000) gives 2147483647 and does not wrap to a negative edge.
  const int64_t sum = a + b;
  return static_cast<int32_t>(sum < INT32_MIN ? INT32_MIN : sum > INT32_MAX ? INT32_MAX : sum);
}

// Any slash or backslash counts, so "sub/a.png" is taken as a path and is not joined to a folder.
bool HasDirectoryPart(const AnsiString& name) { return name.find_first_of("\\/") != AnsiString::npos; }

AnsiString JoinPath(const AnsiString& folder, const AnsiString& name) {
  return IncludeTrailingPathDelimiter(folder) + name;
}

// The folder of the skins: the root folder under the program folder, unless it is absolute.
AnsiString RootPath(const AnsiString& rootFolder) {
  // Only a leading slash or backslash marks the root folder as absolute. Any other text, an empty
  // one included, is joined under the program folder.
  if (!rootFolder.empty() && (rootFolder[0] == '/' || rootFolder[0] == '\\')) return rootFolder;
  return JoinPath(platform::ProgramFolder(), rootFolder);
}

// Fill keywords of "FillMode" and "Stretch".
uint8_t FillKeyword(const AnsiString& raw) {
  // Returns 0 for blank or unknown text, the same as when the attribute is absent. "True" and
  // "False" let the boolean Stretch attribute map to stretch (2) and none (1).
  const AnsiString text = Trim(raw);
  if (text.empty()) return 0;
  if (SameText(text, "none") || SameText(text, "False")) return 1;
  if (SameText(text, "stretch") || SameText(text, "True")) return 2;
  if (SameText(text, "center")) return 3;
  if (SameText(text, "tile")) return 4;
  if (SameText(text, "HCenterTile")) return 5;
  if (SameText(text, "VCenterTile")) return 6;
  return 0;
}

uint8_t StateKeyword(const AnsiString& raw) {
  const AnsiString text = Trim(raw);
  // Blank and unknown type names both fall back to Image.
  if (text.empty() || SameText(text, "image")) return SkinStateType::Image;
  if (SameText(text, "box") || SameText(text, "rectangle")) return SkinStateType::Rectangle;
  if (SameText(text, "roundrect")) return SkinStateType::RoundRect;
  if (SameText(text, "ellipse")) return SkinStateType::Ellipse;
  if (SameText(text, "horizontalline")) return SkinStateType::HorizontalLine;
  if (SameText(text, "verticalline")) return SkinStateType::VerticalLine;
  return SkinStateType::Image;
}

// "TransparentColor" (mode 1 when given) and then "TransparentMode" of a Part or State element.
void ReadTransparency(TSkinItemPart* part, const IXMLNodePtr& element) {
  // A non-blank TransparentColor switches to mode 1. A TransparentMode attribute, when present,
  // then decides alone: "Mask" gives 1, "Alpha" gives 2, and any other text, blank included, gives
  // 0. The values go into the part and not the state, so when several States set them the part
  // keeps the last one read.
  if (!Trim(Attr(element, "TransparentColor")).empty()) {
    part->TransparentColor = AttrColor(element, "TransparentColor", part->TransparentColor);
    part->TransparentMode = 1;
  }
  bool present = false;
  const AnsiString mode = Trim(Attr(element, "TransparentMode", &present));
  if (present) part->TransparentMode = SameText(mode, "Mask") ? 1 : SameText(mode, "Alpha") ? 2 : 0;
}

void ReadState(TSkinItemPart* part, const IXMLNodePtr& element) {
  auto state = std::make_unique<TSkinItemState>(part->Item, part);
  TSkinItemState* previous = part->States.empty() ? nullptr : part->States.back().get();
  // The new state starts from the previous state's margins and font, so a State element only needs
  // the values that differ. Its rectangle is recomputed below.
  if (previous) {
    state->Rect = previous->Rect;
    state->Margins.Assign(&previous->Margins);
    state->Font.Assign(&previous->Font);
    state->Font.StyleSet = previous->Font.StyleSet;
  }
  ReadTransparency(part, element);
  state->StateType = StateKeyword(Attr(element, "type"));
  TRect& r = state->Rect;
  // Without Left or Top, a state starts at the previous one's right and bottom edges. After
  // (0,0,20,10), a state with only Width 20 and Height 10 becomes (20,10,40,20). A Right or Bottom
  // of 0 counts as absent, and Width or Height is added to Left or Top instead.
  const int previousRight = previous ? previous->Rect.Right : 0;
  const int previousBottom = previous ? previous->Rect.Bottom : 0;
  r.Left = AttrInt(element, "Left", previousRight);
  r.Top = AttrInt(element, "Top", previousBottom);
  r.Right = AttrInt(element, "Right", 0);
  r.Bottom = AttrInt(element, "Bottom", 0);
  if (r.Right == 0) r.Right = Sum(r.Left, AttrInt(element, "Width", 0));
  if (r.Bottom == 0) r.Bottom = Sum(r.Top, AttrInt(element, "Height", 0));

  // The first Margins child gives the source margins and the second gives the destination margins.
  // Any further ones are counted but ignored.
  int margins = 0;
  ForEachElement(element, [&](const IXMLNodePtr& child) {
    if (NameIs(child, "Color")) {
      state->Color = TextToColor(Text(child), child, clNone);
    } else if (NameIs(child, "Margins")) {
      if (margins == 0) state->Margins.ReadXML(child);
      else if (margins == 1) state->DestMargins.ReadXML(child);
      ++margins;
    } else if (NameIs(child, "Spaces")) {
      state->Spaces.ReadXML(child);
    } else if (NameIs(child, "Alignment")) {
      // The number is cut to 8 bits, so 258 gives 2. Text that is not a number gives 0.
      state->Alignment = static_cast<uint8_t>(StrToIntDef(Trim(Text(child)), 0));
    } else if (NameIs(child, "Font")) {
      state->Font.ReadXML(child);
    } else if (NameIs(child, "Pen")) {
      state->Pen.ReadXML(child);
    } else if (NameIs(child, "Brush")) {
      state->Brush.ReadXML(child);
    } else if (NameIs(child, "Shadow")) {
      state->Shadow.ReadXML(child);
    } else if (NameIs(child, "Frame")) {
      state->Frames.ReadXML(child);
    } else if (NameIs(child, "Animation")) {
      state->Animation.ReadXML(child);
    }
  });
  // With one Margins child, the destination margins equal the source ones. With none, both keep
  // what they had.
  if (margins == 1) state->DestMargins.Assign(&state->Margins);
  // A state whose font is not marked loaded takes the part's font, which was read before the
  // states. This replaces the copy taken from the previous state.
  if (!state->Font.Loaded) {
    state->Font.Assign(&part->Font);
    state->Font.StyleSet = part->Font.StyleSet;
  }
  part->AddState(std::move(state));
}

// True when the element carries any attribute other than id, or any child element. A Part with
// nothing but an id leaves its Empty flag as it was.
bool DefinesSomething(const IXMLNodePtr& element) {
  bool result = false;
  if (IXMLNamedNodeMapPtr attributes = element->GetAttributes()) {
    for (int i = 0; i < attributes->GetCount() && !result; ++i)
      if (!NameIs(attributes->GetItem(i), "id")) result = true;
  }
  ForEachElement(element, [&](const IXMLNodePtr&) { result = true; });
  return result;
}

void ReadPart(TSkinItemPart* part, const IXMLNodePtr& element) {
  // Pictures named by the part and by its Graphic child are looked up in the item's folder.
  const AnsiString folder = SkinItemFolder(part->Item);
  part->Name = Attr(element, "Name");
  part->Visible = AttrBool(element, "Visible", true);
  part->Enabled = AttrBool(element, "Enabled", true);
  part->LangID = AttrId(element, "LangID", 0);
  // Only "Window" selects kstWindow. Anything else, absent included, gives kstClient, never
  // kstUndefine.
  part->KeepingSize = SameText(Trim(Attr(element, "KeepingSize")), "Window") ? kstWindow : kstClient;
  const AnsiString fill = Attr(element, "FillMode");
  // FillMode wins; the Stretch attribute is read only when FillMode is blank.
  part->FillMode = Trim(fill).empty() ? FillKeyword(Attr(element, "Stretch")) : FillKeyword(fill);
  // Position is read from the Part's own attributes first, so a Position child element read later
  // overrides them.
  part->Position.ReadXML(element);
  part->Graphic.Folder = folder;
  if (DefinesSomething(element)) part->Empty = false;

  // The first Font child is read before the loop so that states without a font of their own can
  // take it in ReadState. The loop itself skips Font elements.
  if (IXMLNodePtr font = Child(element, "Font")) part->Font.ReadXML(font);
  ForEachElement(element, [&](const IXMLNodePtr& child) {
    if (NameIs(child, "State")) ReadState(part, child);
    else if (NameIs(child, "Position")) part->Position.ReadXML(child);
    else if (NameIs(child, "Margins")) part->Margins.ReadXML(child);
    else if (NameIs(child, "Padding")) part->Padding.ReadXML(child);
    else if (NameIs(child, "Graphic")) part->Graphic.ReadXML(child, folder);
    else if (NameIs(child, "Shape")) part->Shape.ReadXML(child);
  });
  // This runs after the states, so transparency attributes on the Part element itself win over
  // those set by its States.
  ReadTransparency(part, element);
}

// A slice's rectangle comes from Left, Top, Width and Height. When that rectangle is empty or
// inverted (for example, no Width), a "rect" attribute in the form "x, y, width, height" is tried
// instead.
void ReadSlice(TSkinItem* item, const IXMLNodePtr& element) {
  auto slice = std::make_unique<TSkinItemSlice>(item);
  slice->Id = Attr(element, "Id");
  const int left = AttrInt(element, "Left", 0), top = AttrInt(element, "Top", 0);
  slice->Rect = TRect(left, top, Sum(left, AttrInt(element, "Width", 0)), Sum(top, AttrInt(element, "Height", 0)));
  slice->TransparentColor = AttrColor(element, "TransparentColor", clDefault);
  if (slice->Rect.Right <= slice->Rect.Left || slice->Rect.Bottom <= slice->Rect.Top) {
    bool present = false;
    const AnsiString text = Attr(element, "rect", &present);
    if (present) ParseSkinRectText(text, slice->Rect);
  }
  if (IXMLNodePtr margins = Child(element, "Margins")) slice->Margins.ReadXML(margins);
  item->Slices->Add(std::move(slice));
}

// Each child node adds one entry of Id, Mapto and LangId, each 0 when missing or not a number. A
// later MapList element replaces an earlier one.
void ReadMapList(TSkinItem* item, const IXMLNodePtr& element) {
  auto list = std::make_unique<TSkinMapList>();
  for (IXMLNodePtr child = element->GetFirstChild(); child; child = child->GetNextSibling())
    list->Items.emplace_back(AttrId(child, "Id", 0), AttrId(child, "Mapto", 0), AttrId(child, "LangId", 0));
  item->MapList = std::move(list);
}

}  // namespace

// Reads "x, y, width, height": "10, 20, 30, 40" gives (10, 20, 40, 60). Each field is clamped by
// ClampSkinValue. Parsing stops at the first blank or non-numeric field, or at a field of -1, and
// keeps the fields already set, so "10, 20" changes Left and Top only.
void ParseSkinRectText(const AnsiString& text, TRect& rect) {
  int values[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    if (start > text.size()) return;
    size_t comma = text.find(',', start);
    const AnsiString field = Trim(text.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start));
    if (field.empty()) return;
    values[i] = StrToIntDef(field, -1);
    if (values[i] == -1) return;
    values[i] = ClampSkinValue(values[i]);
    switch (i) {
      case 0: rect.Left = values[0]; break;
      case 1: rect.Top = values[1]; break;
      case 2: rect.Right = Sum(values[0], values[2]); break;
      case 3: rect.Bottom = Sum(values[1], values[3]); break;
    }
    if (comma == AnsiString::npos) return;
    start = comma + 1;
  }
}

void ReadSkinItem(TSkinItem* item, const IXMLNodePtr& element) {
  item->InheritFrom = Attr(element, "InheritFrom");
  item->PartIdStart = AttrId(element, "PartIdStart", 0);
  // A Part without a numeric id takes a running number that starts at PartIdStart and continues
  // one past the last part's id. With PartIdStart 10, two parts without ids get 10 and 11; a part
  // with id 20 follows, and the next part without an id gets 21.
  int64_t runningId = item->PartIdStart;
  ForEachElement(element, [&](const IXMLNodePtr& child) {
    if (NameIs(child, "Part")) {
      auto part = std::make_unique<TSkinItemPart>(item);
      Integer id = 0;
      part->Id = TryStrToInt(Trim(Attr(child, "id")), id) ? id : static_cast<int32_t>(runningId);
      ReadPart(part.get(), child);
      // The counter is capped at INT32_MAX, so it stays within the 32-bit id range.
      runningId = std::min<int64_t>(static_cast<int64_t>(part->Id) + 1, INT32_MAX);
      item->Parts.push_back(std::move(part));
    } else if (NameIs(child, "Slice")) {
      ReadSlice(item, child);
    } else if (NameIs(child, "Graphic")) {
      item->Graphic.ReadXML(child, SkinItemFolder(item));
    } else if (NameIs(child, "MapList")) {
      ReadMapList(item, child);
    }
  });
}

void ReadSkinFileRoot(TSkinFile* file, const IXMLNodePtr& root, bool& hadItem) {
  // hadItem tells the caller whether the file has any Item element, even when every one was
  // skipped.
  hadItem = false;
  ForEachElement(root, [&](const IXMLNodePtr& child) {
    if (NameIs(child, "Item")) {
      hadItem = true;
      AnsiString name = Attr(child, "name");
      // An unnamed Item takes the file name without its folder or extension.
      if (name.empty()) name = ChangeFileExt(ExtractFileName(file->FileName), "");
      // The first definition of a name wins: an item the engine already knows, or one read earlier
      // from this file, is skipped.
      if (file->Engine && file->Engine->FindSkinItem(name)) return;
      if (file->Items.IndexOf(name) >= 0) return;
      auto item = std::make_unique<TSkinItem>(file->Engine, file, name);
      try {
        ReadSkinItem(item.get(), child);
      } catch (Exception& error) {
        error.SetMessage(Format("item \"%s\": %s", {name, error.Message()}));
        throw;
      }
      file->Items.Add(item.release());
    } else if (NameIs(child, "Graphic")) {
      file->Graphic.ReadXML(child, file->Folder);
    }
  });
}

// ---- TFSFileSkinReader ----------------------------------------------------------------------

int TFSFileSkinReader::EnumSkins(intptr_t a, intptr_t b, const TEnumSkinCallback& callback) {
  // Lists the subfolders of the root folder, sorted without regard to case. Any file system error
  // ends the listing quietly, so a missing root gives 0.
  const std::filesystem::path root(RootPath(RootFolder));
  std::vector<AnsiString> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    if (it->is_directory(error)) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end(), [](const AnsiString& x, const AnsiString& y) { return CompareText(x, y) < 0; });
  int count = 0;
  for (const AnsiString& name : names) {
    // The callback gets each name as both of its name arguments, plus a and b. A false return, or
    // no callback, ends the walk; the count is of the names it accepted.
    if (!callback || !callback(name, name, a, b)) break;
    ++count;
  }
  return count;
}

bool TFSFileSkinReader::SetSkin(const AnsiString& name) {
  // The name is recorded and the path is set whether or not the folder exists; the result only
  // reports that existence.
  SkinName = name;
  const AnsiString folder = HasDirectoryPart(name) ? name : JoinPath(RootPath(RootFolder), name);
  std::error_code error;
  const bool exists = std::filesystem::is_directory(std::filesystem::path(folder), error);
  SetSkinPath(folder);
  return exists;
}

void TFSFileSkinReader::SetSkinPath(const AnsiString& path) {
  // An unchanged path, compared exactly, does not reload the engine; any change reloads it.
  if (path == SkinPath) return;
  SkinPath = path;
  if (Engine) Engine->Reload();
}

IXMLDocumentPtr TFSFileSkinReader::LoadXML(const AnsiString& fileName) {
  // A name without a folder part is looked up in SkinPath, and a name without an extension gains
  // Extension. For example, "Button" with SkinPath "/skins/A" becomes "/skins/A/Button." followed
  // by Extension. When that load fails, the name is tried exactly as given.
  AnsiString full = HasDirectoryPart(fileName) || SkinPath.empty() ? fileName : JoinPath(SkinPath, fileName);
  if (ExtractFileExt(fileName).empty()) full += "." + Extension;
  IXMLDocumentPtr document = LoadXMLFile(UTF8ToWide(full));
  if (!document) document = LoadXMLFile(UTF8ToWide(fileName));
  return document;
}

std::unique_ptr<TGraphic> TFSFileSkinReader::LoadGraphic(const AnsiString& fileName, const AnsiString& fileType,
                                                         int kind, const AnsiString& folder) {
  if (fileName.empty()) return nullptr;
  AnsiString full;
  // A name with a folder part is used as it stands unless it starts with a dot. So "./a.png" and
  // "../a.png" are resolved against the folder, or else against SkinPath.
  if (HasDirectoryPart(fileName) && fileName[0] != '.') full = fileName;
  else if (!folder.empty()) full = JoinPath(folder, fileName);
  else if (!SkinPath.empty()) full = JoinPath(SkinPath, fileName);
  else full = fileName;
  const AnsiString type = fileType.empty() ? SkinFileType(fileName) : fileType;
  // A skin's pictures are pieces of windows: a file asking for more pixels than this is refused
  // before its pixels are decoded, with its size.
  constexpr int kMaxSide = 4096;
  // 1 << 22 is 4,194,304 pixels: 2048 x 2048 fits, while 4096 x 1025 does not.
  constexpr int64_t kMaxPixels = int64_t{1} << 22;
  // The cap holds only while this call runs; the refused size is read back below.
  platform::picture::ScopedPictureCap cap(kMaxSide, kMaxPixels);
  std::unique_ptr<TGraphic> graphic;
  std::string failure;
  try {
    if (kind == TSkinImageRef::KindBitmap) {
      // A bitmap of another type goes through the generic image loader. A "bmp" type, or no type
      // at all, goes through the bitmap file reader.
      if (!type.empty() && !SameText(type, "bmp")) graphic.reset(LoadImageAsBitmap(full));
      else graphic.reset(LoadBitmapFile(full));
    } else {
      graphic.reset(LoadGPGraphicFile(full));
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  int64_t width = 0, height = 0;
  // A refused size is reported ahead of any caught failure message. No picture and no failure
  // gives null, which TSkinImageRef::GetImage records as a failed image.
  if (!graphic && platform::picture::RefusedPictureSize(&width, &height))
    throw std::runtime_error("'" + full + "' is " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels, more than a skin picture may be (" + std::to_string(kMaxSide) + " on a side, " +
                             std::to_string(kMaxPixels) + " pixels in all)");
  if (!failure.empty()) throw std::runtime_error(failure);
  return graphic;
}

// ---- TSkinShareImageList --------------------------------------------------------------------

bool TSkinShareImageList::Find(std::string_view name, size_t& index) const {
  // This binary search relies on the list staying sorted by CompareText. The index is where the
  // name is, or where it would be inserted.
  auto it = std::lower_bound(m_images.begin(), m_images.end(), name,
                             [](const std::unique_ptr<TSkinImage>& entry, std::string_view key) {
                               return CompareText(entry->Name, key) < 0;
                             });
  index = static_cast<size_t>(it - m_images.begin());
  return it != m_images.end() && CompareText((*it)->Name, name) == 0;
}

TGraphic* TSkinShareImageList::Add(const AnsiString& name, std::unique_ptr<TGraphic> graphic, TObject* owner) {
  if (!graphic) return nullptr;
  size_t index = 0;
  // A name already present keeps its picture. The new one is destroyed with its unique_ptr, and
  // the stored one is returned.
  if (Find(name, index)) return m_images[index]->Graphic.get();
  auto entry = std::make_unique<TSkinImage>(owner, name, std::move(graphic));
  TGraphic* result = entry->Graphic.get();
  m_images.insert(m_images.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
  return result;
}

TSkinImage* TSkinShareImageList::Find(std::string_view name) const {
  size_t index = 0;
  return Find(name, index) ? m_images[index].get() : nullptr;
}

void TSkinShareImageList::Remove(std::string_view name) {
  size_t index = 0;
  if (Find(name, index)) m_images.erase(m_images.begin() + static_cast<std::ptrdiff_t>(index));
}

// Destroys the entries from the last to the first.
void TSkinShareImageList::Clear() {
  while (!m_images.empty()) m_images.pop_back();
}

void TSkinShareImageList::MoveTo(TSkinShareImageList& other) {
  // Appends every entry to the end of other's list in this list's order, and leaves this list
  // empty.
  for (auto& entry : m_images) other.m_images.push_back(std::move(entry));
  m_images.clear();
}
