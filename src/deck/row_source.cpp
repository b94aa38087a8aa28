#include "deck/row_source.h"

#include <utility>

#include "deck/anki_package.h"
#include "deck/deck_reader.h"
#include "deck/spreadsheet.h"

namespace {

// One deck of a package, each card as its question's and its answer's HTML.
class PackageRows : public RowSource {
 public:
  PackageRows(std::shared_ptr<AnkiPackage> package, PackageDeck deck)
      : package_(std::move(package)), deck_(std::move(deck)) {}

  bool Rewind() override {
    failed_ = false;
    return package_->Start(deck_);
  }
  bool NextRow(std::vector<std::string>& fields, long& line) override {
    if (!package_->Next(card_)) {
      failed_ = !package_->Error().empty();
      return false;
    }
    fields.resize(2);
    fields[0].swap(card_.Question);
    // A cloze note's cards are its deletions; what its back adds is not a card's answer.
    if (card_.Cloze) {
      fields[1].clear();
    } else {
      fields[1].swap(card_.Answer);
    }
    line = card_.Number;
    return true;
  }
  bool Failed() const override { return failed_; }
  std::string Error() const override { return package_->Error(); }
  std::string Damage() const override { return card_.Damage; }
  bool IsTable() const override { return false; }
  std::string Title() const override {
    const std::string title = TitleOfDeckName(deck_.Name);
    return deck_.Template.empty() ? title : title + " (" + deck_.Template + ")";
  }

 private:
  std::shared_ptr<AnkiPackage> package_;
  PackageDeck deck_;
  PackageCard card_;
  bool failed_ = false;
};

// A spreadsheet's sheet, each row's cells as a table's fields.
class SheetRows : public RowSource {
 public:
  bool Open(const ConvertOptions& options, SpreadsheetKind kind, std::string& error) {
    return reader_.Open(options.Input, kind, options.Sheet, error);
  }
  bool Rewind() override { return reader_.Restart(); }
  bool NextRow(std::vector<std::string>& fields, long& line) override {
    if (!reader_.Next(row_)) return false;
    fields.swap(row_.Cells);
    line = row_.Number;
    return true;
  }
  bool Failed() const override { return !reader_.Error().empty(); }
  std::string Error() const override { return reader_.Error(); }
  bool IsTable() const override { return true; }
  std::vector<UnreadRows> Unread() const override { return reader_.Unread(); }

 private:
  SpreadsheetReader reader_;
  SheetRow row_;
};

}  // namespace

std::shared_ptr<AnkiPackage> OpenPackage(const std::string& path, std::string& error) {
  // The package last opened, while anyone still holds it: convert holds it over all of its
  // decks, so that the collection is copied out once.
  static std::weak_ptr<AnkiPackage> last;
  static std::string lastPath;
  if (auto open = last.lock(); open && lastPath == path) return open;
  auto package = std::make_shared<AnkiPackage>();
  if (!package->Open(path, error)) return nullptr;
  last = package;
  lastPath = path;
  return package;
}

std::unique_ptr<RowSource> OpenRowSource(const ConvertOptions& options, DeckFormat format,
                                         std::string& error) {
  if (options.Input == "-") {  // a zip archive is read from its end: it needs a file
    error = "a package or a spreadsheet is read from a file by its name, not standard input";
    return nullptr;
  }
  if (format == DeckFormat::Ods || format == DeckFormat::Xlsx) {
    auto rows = std::make_unique<SheetRows>();
    if (!rows->Open(options,
                    format == DeckFormat::Ods ? SpreadsheetKind::Ods : SpreadsheetKind::Xlsx,
                    error)) {
      return nullptr;
    }
    return rows;
  }
  std::shared_ptr<AnkiPackage> package = OpenPackage(options.Input, error);
  if (!package) return nullptr;
  const PackageDeck* deck = nullptr;
  if (!options.Deck.empty()) {
    deck = package->FindDeck(options.Deck);
    if (!deck) {
      error = "has no deck \"" + options.Deck + "\" (its decks:";
      for (const PackageDeck& each : package->Decks()) error += " \"" + each.Key() + "\"";
      error += ")";
      return nullptr;
    }
  } else if (package->Decks().size() == 1) {
    deck = &package->Decks().front();
  } else {
    error = package->Decks().empty() ? "holds no card"
                                     : "holds " + std::to_string(package->Decks().size()) +
                                           " decks: --deck NAME picks one";
    return nullptr;
  }
  return std::make_unique<PackageRows>(package, *deck);
}
