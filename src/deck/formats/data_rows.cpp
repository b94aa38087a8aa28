/*
 * Turns a parser's stream of map, list, key and scalar events into table rows without building a
 * tree. Each open container sits on stack_ with a role that ChildRole derives from its parent, and
 * that role decides whether Value adds to a record, to the top object's pairs or to a list of
 * plain values. End closes a container and files what was gathered in it. After the last event
 * Finish picks one shape for Rows and Lines, which HeldRows then hands out row by row.
 */
#include "deck/formats/data_rows.h"

#include <algorithm>

#include "deck/deck_reader.h"
#include "deck/deck_text.h"

namespace {

bool IsTitleKey(std::string_view key) {
  std::string lower(TrimmedView(key));
  for (char& byte : lower) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return lower == "title" || lower == "name" || lower == "deck";
}

}  // namespace

// A Top frame is always a map, since StartList turns a top list into Records or Ignored. A map
// under Top stays Top, so {"data": {"cards": [...]}} still reaches its list.
DataRows::Role DataRows::ChildRole() const {
  if (stack_.empty()) return Role::Top;
  switch (stack_.back().Part) {
    case Role::Top:
      return Role::Top;  // a list below is decided where it starts
    case Role::Records:
      return Role::Record;
    case Role::Record:
      return Role::Field;
    case Role::Field:
    case Role::Ignored:
      break;
  }
  return Role::Ignored;
}

bool DataRows::StartMap(long line) {
  // Nothing is pushed on refusal, so the events must stop here: the End of this map would pop its
  // parent's frame instead.
  if (stack_.size() >= MaxDataDepth) {
    tooDeep_ = true;
    return false;
  }
  Role role = ChildRole();
  if (role == Role::Field) role = Role::Ignored;  // an object inside a record's field
  if (role == Role::Record) {
    recordIsMap_ = true;
    recordLine_ = line;
    fields_.clear();
    ++recordsOpen_;
  }
  stack_.push_back({true, role, {}});
  return true;
}

bool DataRows::StartList(long line) {
  if (stack_.size() >= MaxDataDepth) {
    tooDeep_ = true;
    return false;
  }
  Role role = ChildRole();
  // The top list, or the first list of a top object, holds the records.
  if (role == Role::Top) role = recordsFound_ ? Role::Ignored : Role::Records;
  if (role == Role::Records) recordsOpen_ = 0;
  if (role == Role::Record) {
    recordIsMap_ = false;
    recordLine_ = line;
    fields_.clear();
    ++recordsOpen_;
  }
  if (role == Role::Field) {
    field_.clear();
    fieldList_ = true;
  }
  stack_.push_back({false, role, {}});
  return true;
}

// Pops before it calls Value, which must see the parent frame: the parent's Key still names the
// entry the joined list belongs to. {"ser": ["soy", "eres"]} so becomes the pair "ser", "soy,
// eres".
void DataRows::End() {
  if (stack_.empty()) return;
  const Role role = stack_.back().Part;
  stack_.pop_back();
  if (role == Role::Record) {
    EndRecord();
  } else if (role == Role::Records) {
    // A list that opened no record leaves the search open: in {"tags": ["a"], "cards": [{...}]}
    // the second list still becomes the records.
    recordsFound_ = recordsFound_ || recordsOpen_ > 0;
    // A list of plain values as an entry of the top object: the entry's answer.
    if (recordsOpen_ == 0 && stack_.size() == 1 && stack_.back().Map) Value(listValues_);
    listValues_.clear();
  } else if (role == Role::Field) {
    fieldList_ = false;
    Value(field_);
  }
  if (!stack_.empty()) stack_.back().Key.clear();
}

void DataRows::Key(std::string_view key) {
  if (!stack_.empty()) stack_.back().Key.assign(key);
}

void DataRows::Scalar(std::string_view text) {
  // Containers inside a field's list are Ignored, so their scalars take this branch too and Value
  // drops them.
  if (!fieldList_ || stack_.empty() || stack_.back().Part != Role::Field) {
    Value(text);
    if (!stack_.empty()) stack_.back().Key.clear();
    return;
  }
  // A list of values in a record's field: one field, the values joined.
  if (TrimmedView(text).empty()) return;
  if (!field_.empty()) field_ += ", ";
  // The min keeps the unsigned subtraction from wrapping when the ", " just added takes field_
  // past RecordBound.
  field_.append(text.substr(0, RecordBound - std::min(RecordBound, field_.size())));
}

// A value where the stack stands: a record's field, a top object's entry, a plain item.
void DataRows::Value(std::string_view text) {
  if (stack_.empty()) {
    ++scalarItems_;  // the whole file is one value
    return;
  }
  Frame& frame = stack_.back();
  if (frame.Part == Role::Records) {
    ++scalarItems_;
    if (TrimmedView(text).empty() || listValues_.size() >= RecordBound) return;
    if (!listValues_.empty()) listValues_ += ", ";
    listValues_.append(text);
  } else if (frame.Part == Role::Top && frame.Map && stack_.size() == 1) {
    // The first title key with a value that is not blank wins. The entry is kept as a pair as
    // well, because only Finish knows whether the object holds records or is itself the cards.
    if (IsTitleKey(frame.Key) && topTitle_.empty()) topTitle_.assign(TrimmedView(text));
    pairs_.push_back({frame.Key, std::string(text)});
  } else if (frame.Part == Role::Record && !frame.Map) {
    fields_.emplace_back(text);
  } else if (frame.Part == Role::Record) {
    auto found = std::find(keys_.begin(), keys_.end(), frame.Key);
    if (found == keys_.end()) {
      if (keys_.size() >= MaxDataColumns) return;
      keys_.push_back(frame.Key);
      found = keys_.end() - 1;
    }
    const auto column = static_cast<std::size_t>(found - keys_.begin());
    // Columns this record skipped become empty fields, and those after its last key leave the row
    // short. A key repeated within the record keeps its last value.
    if (fields_.size() <= column) fields_.resize(column + 1);
    fields_[column].assign(text);
  }
}

void DataRows::EndRecord() {
  if (recordIsMap_) {
    const auto entries = std::count_if(fields_.begin(), fields_.end(),
                                       [](const std::string& field) { return !field.empty(); });
    // Exactly one filled field is asked for: a map record whose values are all empty also rules
    // out the question and answer reading in Finish.
    allSingle_ = allSingle_ && entries == 1;
  }
  records_.push_back(fields_);
  // The record is already in records_, so without a line from the parser the first one gets 1.
  recordLines_.push_back(recordLine_ > 0 ? recordLine_ : static_cast<long>(records_.size()));
}

// Meant to run once: it empties records_ and pairs_, so a second call would clear Rows and fail.
bool DataRows::Finish(std::string_view what, std::string& error) {
  if (tooDeep_) {
    error = "is " + std::string(what) + " nested deeper than " + std::to_string(MaxDataDepth) +
            " levels, more than xel-deck reads";
    return false;
  }
  Rows.clear();
  Lines.clear();
  // Distinct keys must number more than half the records. Ten one-entry records with six keys are
  // pairs (12 > 10); with five keys they are a table (10 > 10 fails).
  if (!records_.empty() && recordIsMap_ && allSingle_ && keys_.size() * 2 > records_.size()) {
    // Records of one entry each, every key another: each entry a question and its answer.
    for (std::size_t index = 0; index < records_.size(); ++index) {
      const std::vector<std::string>& record = records_[index];
      const auto filled = std::find_if(record.begin(), record.end(),
                                       [](const std::string& field) { return !field.empty(); });
      Rows.push_back({keys_[static_cast<std::size_t>(filled - record.begin())], *filled});
      Lines.push_back(recordLines_[index]);
    }
  } else if (!records_.empty()) {
    if (recordIsMap_) {
      // The keys are the columns' names; those that name a question and an answer first, so
      // that the table's columns are chosen among them first.
      std::vector<std::size_t> order(keys_.size());
      for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
      const auto question = std::find_if(keys_.begin(), keys_.end(), NamesQuestion);
      const auto answer = std::find_if(keys_.begin(), keys_.end(), NamesAnswer);
      if (question != keys_.end() && answer != keys_.end()) {
        const auto q = static_cast<std::size_t>(question - keys_.begin());
        const auto a = static_cast<std::size_t>(answer - keys_.begin());
        // With three keys, the question at 2 and the answer at 1, order goes from 0, 1, 2 to 2, 1,
        // 0; the other columns keep their order of first sight.
        order.erase(
            std::remove_if(order.begin(), order.end(),
                           [q, a](std::size_t column) { return column == q || column == a; }),
            order.end());
        order.insert(order.begin(), {q, a});
      }
      const auto reordered = [&order](std::vector<std::string>& row) {
        std::vector<std::string> fields(order.size());
        for (std::size_t index = 0; index < order.size(); ++index) {
          // A record that ended before this column leaves it empty, so every reordered row has the
          // full width.
          if (order[index] < row.size()) fields[index].swap(row[order[index]]);
        }
        row.swap(fields);
      };
      Rows.push_back(keys_);
      reordered(Rows.back());
      // The row of names borrows the first record's line, as Lines must stay parallel to Rows for
      // NextRow.
      Lines.push_back(recordLines_.front());
      NamesColumns = true;
      for (std::vector<std::string>& record : records_) reordered(record);
    }
    for (std::size_t index = 0; index < records_.size(); ++index) {
      Rows.push_back(std::move(records_[index]));
      Lines.push_back(recordLines_[index]);
    }
    // Set only for records: in an object of pairs, "name" is a question like the others.
    Title = topTitle_;
  } else if (!pairs_.empty()) {
    for (std::size_t index = 0; index < pairs_.size(); ++index) {
      Rows.push_back(std::move(pairs_[index]));
      Lines.push_back(static_cast<long>(index) + 1);
    }
  }
  records_.clear();
  pairs_.clear();
  if (!Rows.empty()) return true;
  error = "is " + std::string(what) +
          ", but not in a shape xel-deck reads as cards (a list of objects, whose fields are "
          "chosen as a table's columns; a list of [question, answer] lists; an object of "
          "question: answer entries)";
  if (scalarItems_ > 0) {
    error += ": it holds " + std::to_string(scalarItems_) +
             (scalarItems_ == 1 ? " plain value" : " plain values");
  }
  return false;
}

bool HeldRows::NextRow(std::vector<std::string>& fields, long& line) {
  if (next_ >= rows_.Rows.size()) return false;
  fields = rows_.Rows[next_];
  line = rows_.Lines[next_];
  ++next_;
  return true;
}
