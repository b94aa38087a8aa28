#include "deck/spreadsheet.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "deck/zip_archive.h"

namespace {

// A cell's text beyond this is cut, so that one cell cannot take all memory.
constexpr std::size_t MaxCellBytes = 1 << 20;
// The shared strings of an xlsx workbook are held in memory; more than this is refused.
constexpr std::size_t MaxSharedStringBytes = std::size_t{512} << 20;

// An XML zip entry read node by node through libxml2's stream reader.
class XmlStream {
 public:
  ~XmlStream() {
    if (reader_) xmlFreeTextReader(reader_);
  }

  bool Open(zip_t* archive, const std::string& name, std::string& error) {
    if (reader_) xmlFreeTextReader(reader_);
    reader_ = nullptr;
    entry_ = OpenZipEntry(archive, name, error);
    if (!entry_) return false;
    name_ = name;
    message_.clear();
    reader_ = xmlReaderForIO(&XmlStream::Read, nullptr, entry_.get(), name.c_str(), nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (!reader_) {
      error = name + " cannot be read";
      return false;
    }
    xmlTextReaderSetStructuredErrorHandler(reader_, &XmlStream::Message, this);
    return true;
  }

  // Moves to the next node (past the current element's contents after Skip()). False at the
  // end; Failed() tells a damaged document from its end.
  bool Step() {
    const int result = skip_ ? xmlTextReaderNext(reader_) : xmlTextReaderRead(reader_);
    skip_ = false;
    failed_ = result < 0;
    return result == 1;
  }
  // The next Step() leaves the current element's contents out.
  void Skip() { skip_ = true; }
  bool Failed() const { return failed_; }
  // What a damaged document is, in libxml2's words where it gave some.
  std::string Damaged() const {
    return "is damaged: " + name_ + " is not well-formed XML" +
           (message_.empty() ? "" : " (" + message_ + ")");
  }

  int Type() const { return xmlTextReaderNodeType(reader_); }
  bool Start() const { return Type() == XML_READER_TYPE_ELEMENT; }
  bool End() const { return Type() == XML_READER_TYPE_END_ELEMENT; }
  bool Empty() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  int Depth() const { return xmlTextReaderDepth(reader_); }
  bool Is(const char* localName) const {
    const xmlChar* name = xmlTextReaderConstLocalName(reader_);
    return name && std::strcmp(reinterpret_cast<const char*>(name), localName) == 0;
  }
  bool IsText() const {
    const int type = Type();
    return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
           type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE;
  }
  std::string_view Text() const {
    const xmlChar* value = xmlTextReaderConstValue(reader_);
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
  }
  // The value of the current element's attribute of that local name, in any namespace.
  std::string Attribute(const char* localName) {
    std::string value;
    if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) return value;
    do {
      if (Is(localName)) {
        value = Text();
        break;
      }
    } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
    xmlTextReaderMoveToElement(reader_);
    return value;
  }
  // The attribute as a count of at least 1, at most limit.
  long Count(const char* localName, long limit) {
    const std::string text = Attribute(localName);
    const long count = text.empty() ? 1 : std::strtol(text.c_str(), nullptr, 10);
    return std::clamp(count, 1L, limit);
  }

 private:
  static int Read(void* context, char* buffer, int length) {
    const zip_int64_t got =
        ReadZipStream(static_cast<zip_file_t*>(context), buffer, static_cast<std::size_t>(length));
    return got < 0 ? -1 : static_cast<int>(got);
  }

  // libxml2's first error, kept as "line N: what" instead of written to standard error.
  static void Message(void* context, xmlErrorPtr error) {
    auto* stream = static_cast<XmlStream*>(context);
    if (error == nullptr || error->level < XML_ERR_ERROR || !stream->message_.empty()) return;
    std::string_view what = error->message ? error->message : "";
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.remove_suffix(1);
    std::string& message = stream->message_;
    message = "line " + std::to_string(error->line) + ": ";
    for (const char c : what)
      message += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }

  ZipEntry entry_;
  xmlTextReaderPtr reader_ = nullptr;
  std::string message_;
  std::string name_;
  bool skip_ = false;
  bool failed_ = false;
};

void AppendCapped(std::string& text, std::string_view more) {
  if (text.size() < MaxCellBytes) text.append(more.substr(0, MaxCellBytes - text.size()));
}

bool HasText(const std::vector<std::string>& cells) {
  return std::any_of(cells.begin(), cells.end(), [](const std::string& c) { return !c.empty(); });
}

// An xlsx cell reference's column ("B7": 2), from 1; 0 when it has none.
long ColumnOfReference(std::string_view reference) {
  long column = 0;
  for (const char c : reference) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (upper < 'A' || upper > 'Z') break;
    column = column * 26 + (upper - 'A' + 1);
    if (column > MaxSheetColumns) return MaxSheetColumns + 1;
  }
  return column;
}

// An xlsx number as a spreadsheet shows it in general form: "0.1", not "0.10000000000000001".
std::string NumberText(const std::string& value) {
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || !std::isfinite(number)) return value;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", number);
  return buffer;
}

// The relationships of an OOXML part (Id to target, and type to target), targets made full
// names inside the archive.
bool ReadRelationships(zip_t* archive, const std::string& name, const std::string& folder,
                       std::map<std::string, std::string>& byId,
                       std::map<std::string, std::string>& byType, std::string& error) {
  XmlStream xml;
  if (!xml.Open(archive, name, error)) return false;
  while (xml.Step()) {
    if (!xml.Start() || !xml.Is("Relationship")) continue;
    std::string target = xml.Attribute("Target");
    target = !target.empty() && target.front() == '/' ? target.substr(1) : folder + target;
    std::string type = xml.Attribute("Type");
    type = type.substr(type.rfind('/') + 1);
    byId[xml.Attribute("Id")] = target;
    byType.emplace(type, target);
  }
  if (xml.Failed()) error = xml.Damaged();
  return !xml.Failed();
}

}  // namespace

struct SpreadsheetReader::Source {
  ZipArchive Archive;
  XmlStream Xml;
};

SpreadsheetReader::SpreadsheetReader() = default;
SpreadsheetReader::~SpreadsheetReader() = default;

bool SpreadsheetReader::Open(const std::string& path, SpreadsheetKind kind,
                             const std::string& sheet, std::string& error) {
  kind_ = kind;
  sheetNames_.clear();
  sharedStrings_.clear();
  source_ = std::make_unique<Source>();
  source_->Archive = OpenZip(path, error);
  if (!source_->Archive) return false;
  zip_t* archive = source_->Archive.get();
  XmlStream& xml = source_->Xml;
  std::vector<std::string> entries;  // each sheet's XML, beside its name
  if (kind == SpreadsheetKind::Ods) {
    if (!xml.Open(archive, "content.xml", error)) return false;
    while (xml.Step()) {
      if (xml.Start() && xml.Is("table")) {
        sheetNames_.push_back(xml.Attribute("name"));
        entries.emplace_back("content.xml");
        xml.Skip();
      }
    }
  } else {
    std::map<std::string, std::string> byId, byType;
    std::string workbook = "xl/workbook.xml";
    if (HasZipEntry(archive, "_rels/.rels")) {
      if (!ReadRelationships(archive, "_rels/.rels", "", byId, byType, error)) return false;
      if (byType.count("officeDocument")) workbook = byType["officeDocument"];
    }
    const std::size_t slash = workbook.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : workbook.substr(0, slash + 1);
    const std::string rels = folder + "_rels/" + workbook.substr(folder.size()) + ".rels";
    byId.clear();
    byType.clear();
    if (!ReadRelationships(archive, rels, folder, byId, byType, error)) return false;
    if (!xml.Open(archive, workbook, error)) return false;
    while (xml.Step()) {
      if (xml.Start() && xml.Is("sheet")) {
        sheetNames_.push_back(xml.Attribute("name"));
        entries.push_back(byId[xml.Attribute("id")]);
      }
    }
    const std::string strings =
        byType.count("sharedStrings") ? byType["sharedStrings"] : folder + "sharedStrings.xml";
    if (!xml.Failed() && HasZipEntry(archive, strings)) {
      if (!xml.Open(archive, strings, error)) return false;
      std::size_t total = 0;
      std::string text;
      bool inString = false, inText = false;
      while (xml.Step()) {
        if (xml.Start() && xml.Is("si")) {
          text.clear();
          inString = !xml.Empty();
          if (!inString) sharedStrings_.emplace_back();
        } else if (xml.Start() && xml.Is("rPh")) {
          xml.Skip();  // a phonetic reading, not part of the text
        } else if (xml.Is("t")) {
          inText = xml.Start() && !xml.Empty();
        } else if (inText && xml.IsText()) {
          AppendCapped(text, xml.Text());
        } else if (xml.End() && xml.Is("si") && inString) {
          total += text.size();
          if (total > MaxSharedStringBytes) {
            error = "holds more than " + std::to_string(MaxSharedStringBytes >> 20) +
                    " MB of text: refused";
            return false;
          }
          sharedStrings_.push_back(text);
          inString = false;
        }
      }
    }
  }
  if (xml.Failed()) {
    error = xml.Damaged();
    return false;
  }
  std::size_t chosen = 0;
  if (!sheet.empty()) {
    chosen = std::find(sheetNames_.begin(), sheetNames_.end(), sheet) - sheetNames_.begin();
  }
  if (chosen >= sheetNames_.size() || entries[chosen].empty()) {
    if (sheetNames_.empty()) {
      error = "holds no sheet";
    } else if (sheet.empty()) {
      error = "is damaged: its first sheet cannot be found";
    } else {
      error = "has no sheet \"" + sheet + "\" (its sheets:";
      for (const std::string& name : sheetNames_) error += " \"" + name + "\"";
      error += ")";
    }
    return false;
  }
  sheetName_ = sheetNames_[chosen];
  sheetEntry_ = entries[chosen];
  // An ods sheet is found among the tables of content.xml by its place.
  odsTable_ = static_cast<long>(chosen);
  if (!Restart()) {
    error = error_;
    return false;
  }
  return true;
}

bool SpreadsheetReader::Restart() {
  error_.clear();
  nextRow_ = 1;
  repeatLeft_ = 0;
  tablesSeen_ = 0;
  inSheet_ = done_ = false;
  if (!source_ || !source_->Archive) return false;
  if (!source_->Xml.Open(source_->Archive.get(), sheetEntry_, error_)) {
    done_ = true;
    return false;
  }
  return true;
}

bool SpreadsheetReader::Next(SheetRow& row) {
  if (repeatLeft_ > 0) {
    --repeatLeft_;
    ++repeated_.Number;
    row = repeated_;
    return true;
  }
  if (done_) return false;
  const bool found = kind_ == SpreadsheetKind::Ods ? NextOds(row) : NextXlsx(row);
  if (!found) {
    done_ = true;
    if (source_->Xml.Failed()) error_ = source_->Xml.Damaged();
  }
  return found;
}

// content.xml: the chosen table's rows (table-row, inside row groups too), each cell's text
// its paragraphs joined by line ends; repeated rows and cells as many times as they repeat.
bool SpreadsheetReader::NextOds(SheetRow& row) {
  XmlStream& xml = source_->Xml;
  while (xml.Step()) {
    if (!inSheet_) {
      if (xml.Start() && xml.Is("table")) {
        if (tablesSeen_++ == odsTable_) {
          inSheet_ = !xml.Empty();
          if (!inSheet_) return false;
        } else {
          xml.Skip();
        }
      }
      continue;
    }
    if (xml.End() && xml.Is("table")) return false;
    if (!xml.Start() || !xml.Is("table-row")) continue;
    const long number = nextRow_;
    if (number > MaxSheetRows) return false;
    const long rows = xml.Count("number-rows-repeated", MaxSheetRows);
    nextRow_ += rows;
    row.Number = number;
    row.Cells.clear();
    if (xml.Empty()) continue;
    long emptyCells = 0;  // empty cells not yet added: only added when text follows them
    const int rowDepth = xml.Depth();
    while (xml.Step() && !(xml.End() && xml.Depth() == rowDepth)) {
      if (!xml.Start() || !(xml.Is("table-cell") || xml.Is("covered-table-cell"))) continue;
      const long cells = xml.Count("number-columns-repeated", MaxSheetColumns);
      std::string text;
      if (!xml.Empty()) {
        const int cellDepth = xml.Depth();
        int paragraphs = 0;
        bool inParagraph = false;
        while (xml.Step() && !(xml.End() && xml.Depth() == cellDepth)) {
          if (xml.Start() && xml.Is("annotation")) {
            xml.Skip();  // a comment on the cell
          } else if (xml.Is("p") || xml.Is("h")) {
            inParagraph = xml.Start() && !xml.Empty();
            if (xml.Start() && paragraphs++ > 0) AppendCapped(text, "\n");
          } else if (xml.Start() && xml.Is("s")) {
            AppendCapped(text, std::string(static_cast<std::size_t>(xml.Count("c", 1000)), ' '));
          } else if (xml.Start() && xml.Is("tab")) {
            AppendCapped(text, "\t");
          } else if (xml.Start() && xml.Is("line-break")) {
            AppendCapped(text, "\n");
          } else if (inParagraph && xml.IsText()) {
            AppendCapped(text, xml.Text());
          }
        }
      }
      if (text.empty()) {
        emptyCells = std::min(emptyCells + cells, MaxSheetColumns);
        continue;
      }
      const long room = MaxSheetColumns - static_cast<long>(row.Cells.size());
      row.Cells.resize(row.Cells.size() + static_cast<std::size_t>(std::min(emptyCells, room)));
      emptyCells = 0;
      for (long copy = 0; copy < cells && static_cast<long>(row.Cells.size()) < MaxSheetColumns;
           ++copy) {
        row.Cells.push_back(text);
      }
    }
    if (xml.Failed()) return false;
    if (!HasText(row.Cells)) continue;
    repeatLeft_ = std::min(rows, MaxSheetRows - number + 1) - 1;
    if (repeatLeft_ > 0) repeated_ = row;
    return true;
  }
  return false;
}

// A worksheet: sheetData's rows, each cell placed by its reference; shared strings by their
// index, inline strings, formula results, numbers in general form, booleans as TRUE / FALSE.
bool SpreadsheetReader::NextXlsx(SheetRow& row) {
  XmlStream& xml = source_->Xml;
  while (xml.Step()) {
    if (!xml.Start() || !xml.Is("row")) continue;
    const std::string reference = xml.Attribute("r");
    long number = reference.empty() ? nextRow_ : std::atol(reference.c_str());
    if (number > MaxSheetRows) return false;
    if (number < nextRow_) number = nextRow_;  // rows out of order are taken in file order
    nextRow_ = number + 1;
    row.Number = number;
    row.Cells.clear();
    if (xml.Empty()) continue;
    const int rowDepth = xml.Depth();
    long column = 0;
    while (xml.Step() && !(xml.End() && xml.Depth() == rowDepth)) {
      if (!xml.Start() || !xml.Is("c")) continue;
      const long referenced = ColumnOfReference(xml.Attribute("r"));
      column = referenced > 0 ? referenced : column + 1;
      const std::string type = xml.Attribute("t");
      std::string value, text;
      if (!xml.Empty()) {
        const int cellDepth = xml.Depth();
        bool inValue = false, inText = false;
        while (xml.Step() && !(xml.End() && xml.Depth() == cellDepth)) {
          if (xml.Start() && (xml.Is("f") || xml.Is("rPh"))) {
            xml.Skip();  // a formula (its result is the value), a phonetic reading
          } else if (xml.Is("v")) {
            inValue = xml.Start() && !xml.Empty();
          } else if (xml.Is("t")) {
            inText = xml.Start() && !xml.Empty();
          } else if (xml.IsText()) {
            if (inValue) AppendCapped(value, xml.Text());
            if (inText) AppendCapped(text, xml.Text());
          }
        }
      }
      if (type == "s") {
        const unsigned long index = std::strtoul(value.c_str(), nullptr, 10);
        text = !value.empty() && index < sharedStrings_.size() ? sharedStrings_[index] : "";
      } else if (type == "b") {
        text = value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
      } else if (type == "n" || type.empty()) {
        text = NumberText(value);
      } else if (type != "inlineStr") {
        text = value;  // str (a formula's text), e (an error), d (a date in ISO form)
      }
      if (text.empty() || column > MaxSheetColumns) continue;
      if (static_cast<long>(row.Cells.size()) < column) {
        row.Cells.resize(static_cast<std::size_t>(column));
      }
      row.Cells[static_cast<std::size_t>(column - 1)] = std::move(text);
    }
    if (xml.Failed()) return false;
    if (HasText(row.Cells)) return true;
  }
  return false;
}
