// Formulas in flash-card fields: the markers Anki and MathJax put around TeX ([latex]...[/latex],
// [$]...[/$], [$$]...[/$$], \(...\), \[...\]) dropped, and the TeX written as text a reader
// understands: x^{2} as "x²", \frac{a}{b} as "a/b", \alpha as "α".
#pragma once

#include <string>
#include <string_view>

// How the letters and the comparison signs of a formula are written.
struct FormulaForm {
  // Latin and Greek letters as mathematical italic ones (U+1D434...), which have no case: the
  // loader's lower-casing and capital first letter leave them as TeX set them. False for code
  // page 437, which has no such letters.
  bool ItalicLetters = true;
  std::string_view Less = "<", Greater = ">";  // \lt, \gt and a literal '<' '>' of the TeX
};

// True when the text may hold a formula marker (a cheap test before FormulasAsText).
bool MayHoldFormula(std::string_view text);

// The text with each marked formula written as text; count is raised by the formulas found. A
// marker without its end is left as it stands, and so is a formula holding a cloze deletion
// ({{c1::...}}), whose braces are the deletion's.
std::string FormulasAsText(std::string_view text, const FormulaForm& form, int& count);

// The TeX of one formula as text.
std::string TexAsText(std::string_view tex, const FormulaForm& form);
