// The readers of notes and data files, each a row of the table of formats: the opener of its
// rows and the test that tells it by its first lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "deck/formats/format_table.h"

std::unique_ptr<RowSource> OpenJsonRows(const ConvertOptions& options, LineSource* source,
                                        std::string& error);
std::unique_ptr<RowSource> OpenYamlRows(const ConvertOptions& options, LineSource* source,
                                        std::string& error);
std::unique_ptr<RowSource> OpenMarkdownRows(const ConvertOptions& options, LineSource* source,
                                            std::string& error);
std::unique_ptr<RowSource> OpenOrgRows(const ConvertOptions& options, LineSource* source,
                                       std::string& error);

std::string_view JsonLines(const LineSample& lines);
std::string_view YamlLines(const LineSample& lines);
std::string_view MarkdownLines(const LineSample& lines);
std::string_view OrgLines(const LineSample& lines);

// The whole input as one document for a data file's parser, at most MaxDataBytes; false with
// a message naming what the file is (what: "JSON") when it cannot be read whole.
bool ReadDocument(LineSource* source, std::string_view what, std::string& text, std::string& error);
