// The relations drawn: as a Mermaid erDiagram for Markdown, which GitHub and GitLab draw, and
// as Graphviz graphs for the site, laid out into SVG by a renderer the caller gives.
#pragma once

#include "Relations.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// The most a diagram's text may take and still be drawn where the Markdown is read.
inline constexpr std::size_t MaxMermaidBytes = 40000;

/// A Mermaid erDiagram block (```mermaid ... ```) of the relations given, each table with its
/// key and relation fields; "" when there are none or it would pass MaxMermaidBytes.
std::string mermaidDiagram(const std::vector<RelationTable>& tables,
                           const std::vector<const Relation*>& relations);

/// The tables of a diagram and how each is linked: the tables are the relations' sides.
struct GraphLinks
{
    /// The link to a table's page from where the diagram is shown; "" for none.
    std::function<std::string(std::size_t)> hrefOf;
    /// The table the diagram is about, drawn apart; nothing for a diagram of many.
    std::optional<std::size_t> focus;
    /// The graph's name in the DOT text: a letter, then letters and digits.
    std::string name = "relations";
};

/// A Graphviz graph in the DOT language of the relations given: a box per table with its key
/// and relation fields, an arrow from the referring table to the one referred to, implied
/// relations dashed, tables not documented grey.
std::string dotGraph(const std::vector<RelationTable>& tables,
                     const std::vector<const Relation*>& relations, const GraphLinks& links);

/// Lays graphs out as SVG.
class DiagramRenderer
{
public:
    virtual ~DiagramRenderer() = default;
    /// Renders count graphs read one after another from graphs (rewound), handing each SVG
    /// to onSvg in their order. False, with why in plain words, when the renderer cannot be
    /// run or fails; the graphs handed on before stay handed on.
    virtual bool render(std::FILE* graphs, std::size_t count,
                        const std::function<void(std::size_t, std::string_view)>& onSvg,
                        std::string& why) = 0;
};

/// An SVG document as it can stand inside an HTML page: its XML declaration, document type
/// and comments taken out.
std::string inlineSvg(std::string_view svg);

} // namespace tabledoc::doc
