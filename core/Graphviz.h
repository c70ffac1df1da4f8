// The site's diagrams laid out by Graphviz's dot program (Debian's graphviz package): one run
// for every diagram of an export, the graphs fed from a temporary file, the SVGs read back
// one after another.
#pragma once

#include "Diagrams.h"

#include <string>

namespace tabledoc::core {

class GraphvizRenderer : public doc::DiagramRenderer
{
public:
    /// program: the dot program, looked for in PATH when it holds no "/".
    explicit GraphvizRenderer(std::string program = "dot") : m_program(std::move(program)) {}

    bool render(std::FILE* graphs, std::size_t count,
                const std::function<void(std::size_t, std::string_view)>& onSvg,
                std::string& why) override;

    /// The longest a run may take before it is stopped.
    static constexpr int TimeoutSeconds = 300;

private:
    std::string m_program;
};

} // namespace tabledoc::core
