// A chart's SVG read back by an XML parser of its own (Qt's stream reader):
// every element with its attributes, its own text and its title's text.
#pragma once

#include <QXmlStreamReader>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace volmar::testing {

struct SvgElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside
  std::string tip;   // the text of its <title> child

  double Number(const std::string& attribute) const { return std::stod(attributes.at(attribute)); }
  bool HasClass(const std::string& cls) const {
    const auto it = attributes.find("class");
    if (it == attributes.end()) return false;
    const std::string spaced = " " + it->second + " ";
    return spaced.find(" " + cls + " ") != std::string::npos;
  }
};

struct ParsedSvg {
  std::optional<std::string> error;  // the parser's, when not well-formed
  std::vector<SvgElement> elements;  // in document order

  std::vector<SvgElement> WithClass(const std::string& cls) const {
    std::vector<SvgElement> found;
    for (const SvgElement& element : elements) {
      if (element.HasClass(cls)) found.push_back(element);
    }
    return found;
  }
  std::vector<SvgElement> Named(const std::string& name) const {
    std::vector<SvgElement> found;
    for (const SvgElement& element : elements) {
      if (element.name == name) found.push_back(element);
    }
    return found;
  }
  // The y of the tick labelled `text` (a tick's text sits 4 below its line).
  std::optional<double> TickY(const std::string& text) const {
    for (const SvgElement& element : WithClass("tick")) {
      if (element.text == text) return element.Number("y") - 4;
    }
    return std::nullopt;
  }
};

inline ParsedSvg ParseSvg(const std::string& svg) {
  ParsedSvg parsed;
  QXmlStreamReader reader(QByteArray::fromStdString(svg));
  std::vector<size_t> open;  // indices of the elements not yet closed
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        SvgElement element{reader.name().toString().toStdString(), {}, {}, {}};
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
          element.attributes[attribute.qualifiedName().toString().toStdString()] =
              attribute.value().toString().toStdString();
        }
        parsed.elements.push_back(element);
        open.push_back(parsed.elements.size() - 1);
        break;
      }
      case QXmlStreamReader::EndElement:
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (!open.empty()) {
          SvgElement& element = parsed.elements[open.back()];
          const std::string text = reader.text().toString().toStdString();
          element.text += text;
          if (element.name == "title" && open.size() >= 2) {
            parsed.elements[open[open.size() - 2]].tip += text;
          }
        }
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) parsed.error = reader.errorString().toStdString();
  return parsed;
}

}  // namespace volmar::testing
