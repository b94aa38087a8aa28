// Reading the page back in tests, and a fresh machine for tests that call one operation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"

// A fresh scripted machine: the page blank in 0x07, the mouse detected (when there is one)
// and its pointer shown, the colour palette in force.
void StartMachine(bool mouse = true);

// Something on every cell, in several attributes, so that a window that leaves a trace shows.
void FillPage();

// The character and attribute of a cell; 0 for a cell outside the page.
unsigned char CharacterAt(int row, int column);
TextAttribute AttributeAt(int row, int column);

// The characters of columns from..to of the row, as code page 437 bytes.
std::string TextAt(int row, int from, int to);
// The whole row, trailing blanks removed.
std::string RowText(int row);
// The row as UTF-8, trailing blanks removed: each cell's page byte as its glyph, or the
// character the plane holds for it; the right half of a double-width character adds nothing.
std::string RowUtf8(int row);
// True when every cell of columns from..to of the row has the attribute.
bool RowHasAttribute(int row, int from, int to, TextAttribute attribute);

// The whole page as 4000 bytes, character and attribute per cell.
std::string WholePageImage();
// The same with the clock's cells on row 1 (columns 72..79) blanked, for comparisons across
// waits, in which the clock moves on its own.
std::string PageImageWithoutClock();
// Succeeds when the two images are equal; otherwise names the first cell that differs.
::testing::AssertionResult SamePage(const std::string& expected, const std::string& actual);
