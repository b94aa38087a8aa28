// The cards of a data file (JSON, YAML) as a table's rows, made as its parser's events come:
// a list of records (objects, whose keys name the columns, or lists of fields), found at the
// top or as the first list of a top object, or the entries of an object of question: answer
// pairs. Bounded: nesting deeper than MaxDataDepth stops the reading, and a record's keys
// beyond MaxDataColumns are not read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "deck/row_source.h"

constexpr int MaxDataDepth = 64;
constexpr std::size_t MaxDataColumns = 256;
// A data file is read whole into memory: one larger is refused.
constexpr std::size_t MaxDataBytes = std::size_t{64} << 20;

class DataRows {
 public:
  // The parser's events, in document order; false when reading must stop (too deep). line is
  // where the event is in the file, 0 when the parser does not tell.
  bool StartMap(long line);
  bool StartList(long line);
  void End();
  void Key(std::string_view key);
  void Scalar(std::string_view text);

  // After the last event: false with a message when the file holds no cards in any shape read
  // (what names the format, "JSON"). Depth() beyond MaxDataDepth is refused too.
  bool Finish(std::string_view what, std::string& error);
  int Depth() const { return static_cast<int>(stack_.size()); }
  bool TooDeep() const { return tooDeep_; }

  // The rows, the columns' names first when NamesColumns().
  std::vector<std::vector<std::string>> Rows;
  std::vector<long> Lines;  // each row's line, or its record's place from 1
  bool NamesColumns = false;
  std::string Title;  // a top object's "title", "name" or "deck" beside its list of records

 private:
  enum class Role { Top, Records, Record, Field, Ignored };
  struct Frame {
    bool Map = false;
    Role Part = Role::Ignored;
    std::string Key;  // a map's key being read
  };
  Role ChildRole() const;
  void Value(std::string_view text);
  void EndRecord();

  std::vector<Frame> stack_;
  bool tooDeep_ = false;
  bool recordsFound_ = false;  // the list of records is known: no other list is one
  long recordsOpen_ = 0;       // records begun in the current candidate list
  long scalarItems_ = 0;       // plain values where records were looked for
  // The record being read.
  bool recordIsMap_ = false;
  long recordLine_ = 0;
  std::vector<std::string> fields_;
  std::vector<std::string> keys_;  // of map records, in order of first sight
  std::vector<std::vector<std::string>> records_;
  std::vector<long> recordLines_;
  bool allSingle_ = true;                        // every map record has one entry
  std::vector<std::vector<std::string>> pairs_;  // a top map's entries
  std::string field_;                            // a list of values in a field, joined
  std::string listValues_;  // the plain values of a list where records were looked for
  bool fieldList_ = false;
  std::string topTitle_;
};

// A RowSource over rows read once and held.
class HeldRows : public RowSource {
 public:
  explicit HeldRows(DataRows&& rows) : rows_(std::move(rows)) {}
  bool Rewind() override {
    next_ = 0;
    return true;
  }
  bool NextRow(std::vector<std::string>& fields, long& line) override;
  bool Failed() const override { return false; }
  bool IsTable() const override { return true; }
  bool NamesColumns() const override { return rows_.NamesColumns; }
  std::string Title() const override { return rows_.Title; }

 private:
  DataRows rows_;
  std::size_t next_ = 0;
};
