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

// Row numbers and counts saturate here, far past the sheet's last row, so that no sum of
// repeat counts overflows.
constexpr long RowCeiling = 1L << 50;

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
    readError_.clear();
    reader_ = xmlReaderForIO(&XmlStream::Read, nullptr, this, name.c_str(), nullptr,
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
  // What a damaged document is: the archive's failure, else libxml2's words where it gave some.
  std::string Damaged() const {
    if (!readError_.empty()) return "is damaged: " + name_ + ": " + readError_;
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
    const long long count = text.empty() ? 1 : std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<long>(std::clamp<long long>(count, 1, limit));
  }

 private:
  static int Read(void* context, char* buffer, int length) {
    auto* stream = static_cast<XmlStream*>(context);
    const zip_int64_t got =
        ReadZipStream(stream->entry_.get(), buffer, static_cast<std::size_t>(length));
    if (got < 0) stream->readError_ = ZipStreamError(stream->entry_.get());
    return got < 0 ? -1 : static_cast<int>(got);
  }

  // libxml2's first error, kept as "line N: what" instead of written to standard error.
  static void Message(void* context, xmlErrorPtr error) {
    auto* stream = static_cast<XmlStream*>(context);
    if (error == nullptr || error->level < XML_ERR_ERROR || !stream->message_.empty()) return;
    std::string_view what = error->message ? error->message : "";
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.remove_suffix(1);
    stream->message_ = "line " + std::to_string(error->line) + ": " + std::string(what);
  }

  ZipEntry entry_;
  xmlTextReaderPtr reader_ = nullptr;
  std::string message_;
  std::string readError_;  // the entry could not be read (inflated past its declared size)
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

// Counts rows with text that are not read, the first of them named.
void CountUnread(UnreadRows& unread, long first, long rows) {
  if (unread.Rows == 0) unread.First = first;
  unread.Rows = std::min(unread.Rows + rows, RowCeiling);
}

// What a cell costs beside its text.
constexpr std::size_t CellCost = sizeof(std::string);

// What a row costs to give again.
std::size_t RowCost(const SheetRow& row) {
  std::size_t cost = row.Cells.size() * CellCost;
  for (const std::string& cell : row.Cells) cost += cell.size();
  return cost;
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
  sharedText_.clear();
  sharedEnds_.clear();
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
    if (!xml.Failed() && HasZipEntry(archive, strings) && !ReadSharedStrings(strings, error)) {
      return false;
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

// An xlsx workbook's table of shared strings: each entry's text (its runs, not its phonetic
// readings), cut at a cell's bound.
bool SpreadsheetReader::ReadSharedStrings(const std::string& entry, std::string& error) {
  XmlStream& xml = source_->Xml;
  if (!xml.Open(source_->Archive.get(), entry, error)) return false;
  std::string text;
  bool inString = false, inText = false;
  while (xml.Step()) {
    const bool start = xml.Start() && xml.Is("si");
    if (start) {
      text.clear();
      inString = !xml.Empty();
    } else if (xml.Start() && xml.Is("rPh")) {
      xml.Skip();  // a phonetic reading, not part of the text
    } else if (xml.Is("t")) {
      inText = xml.Start() && !xml.Empty();
    } else if (inText && xml.IsText()) {
      AppendCapped(text, xml.Text());
    }
    if ((start && !inString) || (xml.End() && xml.Is("si") && inString)) {
      inString = false;
      if (sharedEnds_.size() >= MaxSharedStrings ||
          sharedText_.size() + text.size() > MaxSharedStringBytes) {
        error =
            sharedEnds_.size() >= MaxSharedStrings
                ? "holds more than " + std::to_string(MaxSharedStrings) + " shared strings: refused"
                : "holds more than " + std::to_string(MaxSharedStringBytes >> 20) +
                      " MB of shared strings: refused";
        return false;
      }
      sharedText_ += text;
      sharedEnds_.push_back(static_cast<std::uint32_t>(sharedText_.size()));
    }
  }
  if (xml.Failed()) error = xml.Damaged();
  return !xml.Failed();
}

bool SpreadsheetReader::Restart() {
  error_.clear();
  nextRow_ = 1;
  repeatLeft_ = 0;
  budget_ = MaxRepeatedBytes;
  overBudget_ = false;
  spent_ = past_ = UnreadRows{};
  sharedUsed_.assign(sharedEnds_.size(), false);
  tablesSeen_ = 0;
  inSheet_ = done_ = false;
  if (!source_ || !source_->Archive) return false;
  if (!source_->Xml.Open(source_->Archive.get(), sheetEntry_, error_)) {
    done_ = true;
    return false;
  }
  return true;
}

bool SpreadsheetReader::Charge(std::size_t cost) {
  if (overBudget_ || cost > budget_) {
    overBudget_ = true;
    return false;
  }
  budget_ -= cost;
  return true;
}

std::vector<UnreadRows> SpreadsheetReader::Unread() const {
  std::vector<UnreadRows> unread;
  if (spent_.Rows > 0) {
    unread.push_back(spent_);
    unread.back().Why = "the sheet's repeated cells and shared strings would yield more than " +
                        std::to_string(MaxRepeatedBytes >> 20) + " MB from here on";
  }
  if (past_.Rows > 0) {
    unread.push_back(past_);
    unread.back().Why = "past row " + std::to_string(MaxSheetRows) + ", the last a sheet holds";
  }
  return unread;
}

bool SpreadsheetReader::Next(SheetRow& row) {
  for (;;) {
    if (repeatLeft_ > 0) {
      --repeatLeft_;
      ++repeated_.Number;
      if (Charge(RowCost(repeated_))) {
        row = repeated_;
        return true;
      }
      CountUnread(spent_, repeated_.Number, repeatLeft_ + 1);
      repeatLeft_ = 0;
    }
    if (done_) return false;
    long times = 1;
    rowBytes_ = 0;
    const bool found = kind_ == SpreadsheetKind::Ods ? NextOds(row, times) : NextXlsx(row);
    if (!found) {
      done_ = true;
      if (source_->Xml.Failed()) error_ = source_->Xml.Damaged();
      return false;
    }
    // Past the sheet's last row, or once repetition has yielded its most, a row is counted,
    // not given.
    const long within = std::clamp(MaxSheetRows - row.Number + 1, 0L, times);
    if (within < times) CountUnread(past_, std::max(row.Number, MaxSheetRows + 1), times - within);
    if (within == 0) continue;
    if (overBudget_) {
      CountUnread(spent_, row.Number, within);
      continue;
    }
    repeatLeft_ = within - 1;
    if (repeatLeft_ > 0) repeated_ = row;
    return true;
  }
}

void SpreadsheetReader::PutCells(SheetRow& row, long column, std::string_view text, long copies,
                                 bool spelled) {
  std::vector<std::string>& cells = row.Cells;
  copies = std::min(copies, MaxSheetColumns + 1 - column);
  if (copies <= 0 || text.empty() || rowBytes_ >= MaxRowBytes) return;
  if (overBudget_) {  // the row is only counted: whether it holds text is all that is kept
    if (cells.empty()) cells.emplace_back(text.substr(0, 1));
    return;
  }
  // Copies past the row's bound are not made.
  text = text.substr(0, MaxRowBytes - rowBytes_);
  copies = std::min(copies, static_cast<long>((MaxRowBytes - rowBytes_) / text.size()) + 1);
  const auto first = static_cast<std::size_t>(column - 1);
  const std::size_t gap = first - std::min(cells.size(), first);
  if (!Charge(gap * CellCost +
              static_cast<std::size_t>(copies - spelled) * (text.size() + CellCost))) {
    return;
  }
  cells.resize(cells.size() + gap);
  for (std::size_t at = first; at < first + static_cast<std::size_t>(copies); ++at) {
    const std::string_view kept = text.substr(0, MaxRowBytes - rowBytes_);
    if (kept.empty()) break;
    if (at < cells.size()) {  // a cell placed again: the last one kept
      rowBytes_ -= cells[at].size();
      cells[at] = kept;
    } else {
      cells.emplace_back(kept);
    }
    rowBytes_ += kept.size();
  }
}

// content.xml: the chosen table's rows (table-row, inside row groups too), each cell's text
// its paragraphs joined by line ends; a repeated cell as many times as it repeats, a repeated
// row once with times telling how often.
bool SpreadsheetReader::NextOds(SheetRow& row, long& times) {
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
    row.Number = nextRow_;
    times = xml.Count("number-rows-repeated", RowCeiling);
    nextRow_ = std::min(nextRow_ + times, RowCeiling);
    row.Cells.clear();
    if (xml.Empty()) continue;
    long column = 1;  // of the next cell
    std::string text;
    const int rowDepth = xml.Depth();
    while (xml.Step() && !(xml.End() && xml.Depth() == rowDepth)) {
      if (!xml.Start() || !(xml.Is("table-cell") || xml.Is("covered-table-cell"))) continue;
      const long cells = xml.Count("number-columns-repeated", MaxSheetColumns);
      text.clear();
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
            // Blanks the XML does not spell out, one each.
            const long blanks = xml.Count("c", 1000);
            if (text.size() < MaxCellBytes && Charge(static_cast<std::size_t>(blanks - 1))) {
              AppendCapped(text, std::string(static_cast<std::size_t>(blanks), ' '));
            }
          } else if (xml.Start() && xml.Is("tab")) {
            AppendCapped(text, "\t");
          } else if (xml.Start() && xml.Is("line-break")) {
            AppendCapped(text, "\n");
          } else if (inParagraph && xml.IsText()) {
            AppendCapped(text, xml.Text());
          }
        }
      }
      PutCells(row, column, text, cells, true);
      column = std::min(column + cells, MaxSheetColumns + 1);
    }
    if (xml.Failed()) return false;
    if (HasText(row.Cells)) return true;
  }
  return false;
}

// A worksheet: sheetData's rows, each cell placed by its reference; shared strings by their
// index, inline strings, formula results, numbers in general form, booleans as TRUE / FALSE.
bool SpreadsheetReader::NextXlsx(SheetRow& row) {
  XmlStream& xml = source_->Xml;
  std::string value, text;
  while (xml.Step()) {
    if (!xml.Start() || !xml.Is("row")) continue;
    const long number = std::max(xml.Count("r", RowCeiling), nextRow_);
    nextRow_ = std::min(number + 1, RowCeiling);  // rows out of order are taken in file order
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
      value.clear();
      text.clear();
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
      bool spelled = true;
      if (type == "s") {
        const unsigned long index = std::strtoul(value.c_str(), nullptr, 10);
        if (!value.empty() && index < sharedEnds_.size()) {
          const std::size_t begin = index == 0 ? 0 : sharedEnds_[index - 1];
          text.assign(sharedText_, begin, sharedEnds_[index] - begin);
          spelled = !sharedUsed_[index];  // its first use is as if spelled out here
          sharedUsed_[index] = true;
        }
      } else if (type == "b") {
        text = value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
      } else if (type == "n" || type.empty()) {
        text = NumberText(value);
      } else if (type != "inlineStr") {
        text = value;  // str (a formula's text), e (an error), d (a date in ISO form)
      }
      PutCells(row, column, text, 1, spelled);
    }
    if (xml.Failed()) return false;
    if (HasText(row.Cells)) return true;
  }
  return false;
}
