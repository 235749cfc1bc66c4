#include "export/markdown_html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "export/export_images.hpp"
#include "export/url_rules.hpp"
#include "store/fs.hpp"
#include "store/links.hpp"
#include "store/text.hpp"

namespace qv {

// ---------------------------------------------------------------------------
// Highlight pre-pass

namespace {

// The pre-pass with the tags it writes as parameters. The exporters use tags of
// their own, so that a highlight that cannot be paired in the tree can be shown
// again as the "==" the user typed, apart from a "<mark>" typed as such.
constexpr std::string_view kOwnOpen = "<x-qv-mark>";
constexpr std::string_view kOwnClose = "</x-qv-mark>";

bool only_equals_signs(std::string_view line) {
    return !line.empty() && line.find_first_not_of("= \t") == std::string_view::npos;
}

// The end (after ">") of an autolink or a link destination in angle brackets
// starting at `lt`, where "==" is part of an address; npos when there is none.
std::size_t angle_span_end(std::string_view line, std::size_t lt) {
    const std::size_t gt = line.find('>', lt + 1);
    if (gt == std::string_view::npos) return std::string_view::npos;
    const std::string_view inner = line.substr(lt + 1, gt - lt - 1);
    if (inner.find('<') != std::string_view::npos) return std::string_view::npos;
    if (lt >= 2 && line.substr(lt - 2, 2) == "](") return gt + 1;
    if (inner.find(' ') != std::string_view::npos) return std::string_view::npos;
    if (!url_scheme(inner).empty() || inner.find('@') != std::string_view::npos) return gt + 1;
    return std::string_view::npos;
}

// `own`: the exporters' pass. Code of every kind is found in the tree later and
// gets its "==" back, so fences are not followed here; addresses in angle
// brackets and lines of "=" only (heading underlines) are left alone.
std::string highlight_pass(std::string_view text, std::string_view open_tag, std::string_view close_tag,
                           bool own = false) {
    std::string out;
    out.reserve(text.size() + 32);
    bool in_fence = false;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!own && starts_with(trim_start(line), "```")) {
            in_fence = !in_fence;
            out.append(line);
        } else if (in_fence || line.find("==") == std::string_view::npos || (own && only_equals_signs(line))) {
            out.append(line);
        } else {
            bool open = false;
            std::size_t copied = 0, i = 0;
            while (i < line.size()) {
                if (own && line[i] == '<') {
                    const std::size_t end = angle_span_end(line, i);
                    if (end != std::string_view::npos) {
                        i = end;
                        continue;
                    }
                }
                if (line.compare(i, 2, "==") != 0) {
                    ++i;
                    continue;
                }
                out.append(line.substr(copied, i - copied));
                std::string_view rest = line.substr(i + 2);
                if (open) {
                    out.append(close_tag);
                    open = false;
                } else if (rest.find("==") != std::string_view::npos && !starts_with(rest, " ")) {
                    out.append(open_tag);
                    open = true;
                } else {
                    out.append("==");
                }
                i += 2;
                copied = i;
            }
            out.append(line.substr(copied));
        }
        if (nl == std::string_view::npos) break;
        out.push_back('\n');
        start = nl + 1;
    }
    return out;
}

}  // namespace

std::string marks_to_html(std::string_view text) { return highlight_pass(text, "<mark>", "</mark>"); }

// ---------------------------------------------------------------------------
// Small text helpers

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string image_media_type(std::string_view extension) {
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "webp") return "image/webp";
    return "image/png";
}

std::string base64_encode(std::string_view bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += left == 2 ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string xml_clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = next_code_point(text, i);
        if (cp == 0xFFFE || cp == 0xFFFF) continue;
        append_utf8(out, cp);
    }
    return out;
}

std::string xhtml_attribute_values(std::string_view html) {
    std::string out;
    out.reserve(html.size() + 32);
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    const std::size_t n = html.size();
    while (i < n) {
        char c = html[i];
        if (c != '<' || i + 1 >= n || html[i + 1] == '/' || html[i + 1] == '!' || html[i + 1] == '?') {
            out += c;
            ++i;
            continue;
        }
        // A start tag: its name, then attributes up to ">" or "/>".
        out += c;
        ++i;
        while (i < n && !is_space(html[i]) && html[i] != '>' && html[i] != '/') out += html[i++];
        while (i < n) {
            while (i < n && is_space(html[i])) out += html[i++];
            if (i >= n || html[i] == '>' || html[i] == '/') break;
            std::size_t name_start = i;
            while (i < n && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
            out.append(html.substr(name_start, i - name_start));
            std::size_t after_name = i;
            while (i < n && is_space(html[i])) ++i;
            if (i < n && html[i] == '=') {
                out.append(html.substr(after_name, i - after_name));
                out += html[i++];
                while (i < n && is_space(html[i])) out += html[i++];
                if (i < n && (html[i] == '"' || html[i] == '\'')) {
                    char q = html[i];
                    std::size_t close = html.find(q, i + 1);
                    if (close == std::string_view::npos) close = n - 1;
                    out.append(html.substr(i, close - i + 1));
                    i = close + 1;
                } else {
                    // Unquoted value: quote it for XML.
                    std::size_t vs = i;
                    while (i < n && !is_space(html[i]) && html[i] != '>') ++i;
                    out += '"';
                    out.append(html.substr(vs, i - vs));
                    out += '"';
                }
            } else {
                out += "=\"\"";
                i = after_name;  // the white space after the name is copied by the loop
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Local images

namespace {

bool has_image_extension(const fs::path& p) {
    static const std::unordered_set<std::string> known = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg", "tga"};
    std::string ext = path_to_utf8(p.extension());
    if (ext.size() < 2) return false;
    return known.count(ascii_lower(ext.substr(1))) > 0;
}

// True when `inner` lies below `outer` (both normalised), component by component.
bool strictly_inside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return i != inner.end();
}

std::string lower_extension(const fs::path& p) {
    std::string ext = path_to_utf8(p.extension());
    return ext.size() < 2 ? std::string() : ascii_lower(ext.substr(1));
}

}  // namespace

fs::path resolve_export_image(std::string_view destination, const ExportNote& note) {
    if (destination.empty() || is_external_link(destination) || !url_scheme(destination).empty() ||
        note.root.empty())
        return {};
    fs::path root = normalize_path(note.root);
    fs::path file = normalize_path(note.dir / path_from_utf8(percent_decode_link(destination)));
    if (!strictly_inside(file, root) || !has_image_extension(file)) return {};
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    // A symbolic link inside the vault must not lead out of it either.
    fs::path real_root = fs::canonical(root, ec);
    if (ec) return {};
    fs::path real_file = fs::canonical(file, ec);
    if (ec || !strictly_inside(real_file, real_root)) return {};
    return file;
}

// ---------------------------------------------------------------------------
// Heading ids

std::string heading_slug(std::string_view text) {
    const std::string lower = to_lower(xml_clean_text(text));
    std::string out;
    bool gap = false;
    for (char ch : lower) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool word = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          (c >= 'A' && c <= 'Z');
        if (word) {
            if (gap && !out.empty()) out += '-';
            gap = false;
            out += ch;
        } else if (c == ' ' || c == '-' || c == '\t' || c == '\n') {
            gap = true;
        }
    }
    return out;
}

namespace {

// Gives every heading of the list an id of its text, unique in the chapter and
// apart from the renderer's footnote ids ("fn-…", "fnref-…").
std::vector<std::string> unique_heading_ids(const std::vector<std::string>& texts) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> taken;
    for (const std::string& text : texts) {
        std::string base = heading_slug(text);
        if (base.empty()) base = "abschnitt";
        if (base.starts_with("fn-") || base.starts_with("fnref-")) base = "h-" + base;
        std::string id = base;
        for (int n = 1; taken.count(id); ++n) id = base + "-" + std::to_string(n);
        taken.insert(id);
        ids.push_back(id);
    }
    return ids;
}

}  // namespace

// ---------------------------------------------------------------------------
// The CommonMark pipeline

namespace {

struct ParsedDoc {
    cmark_parser* parser = nullptr;
    cmark_node* root = nullptr;
    ~ParsedDoc() {
        if (root) cmark_node_free(root);
        if (parser) cmark_parser_free(parser);
    }
};

constexpr int kParseOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8;
// Raw HTML is unsafe only in name: every raw HTML node but a paired highlight
// has been turned into text before rendering, and every link and picture
// address has been checked.
constexpr int kRenderOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES | CMARK_OPT_UNSAFE;

void parse(ParsedDoc& doc, std::string_view text) {
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    doc.parser = cmark_parser_new(kParseOptions);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(doc.parser, ext);
    }
    cmark_parser_feed(doc.parser, text.data(), text.size());
    doc.root = cmark_parser_finish(doc.parser);
}

enum class MarkTag { None, Open, Close };

// Whether a raw HTML node is a highlight tag: typed as "<mark>"/"</mark>", or
// written by the pre-pass for "==" (`own`).
MarkTag mark_tag(cmark_node* node, bool* own = nullptr) {
    const char* lit = cmark_node_get_literal(node);
    std::string_view t = trim(lit ? std::string_view(lit) : std::string_view());
    if (own) *own = t == kOwnOpen || t == kOwnClose;
    if (t == "<mark>" || t == kOwnOpen) return MarkTag::Open;
    if (t == "</mark>" || t == kOwnClose) return MarkTag::Close;
    return MarkTag::None;
}

// Where the pre-pass's tags did not become highlights they read as the "=="
// the user typed.
bool has_own_tags(const char* text) { return text && std::string_view(text).find("x-qv-mark>") != std::string_view::npos; }

std::string typed_text(const char* text) {
    std::string_view s = text ? text : "";
    if (s.find("x-qv-mark>") == std::string_view::npos) return std::string(s);
    return replace_all(replace_all(s, kOwnOpen, "=="), kOwnClose, "==");
}

// Raw HTML shown as text: the renderer escapes it.
void html_node_to_text(cmark_node* node) {
    std::string text = typed_text(cmark_node_get_literal(node));
    cmark_node* text_node = cmark_node_new(CMARK_NODE_TEXT);
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        cmark_node_set_literal(text_node, text.c_str());
        cmark_node* para = cmark_node_new(CMARK_NODE_PARAGRAPH);
        cmark_node_append_child(para, text_node);
        cmark_node_replace(node, para);
    } else {
        cmark_node_set_literal(text_node, text.c_str());
        cmark_node_replace(node, text_node);
    }
    cmark_node_free(node);
}

void keep_mark(cmark_node* node, MarkTag tag) {
    std::string lit = tag == MarkTag::Open ? "<mark>" : "</mark>";
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK) lit += '\n';
    cmark_node_set_literal(node, lit.c_str());
}

bool inside_image(cmark_node* node) {
    for (cmark_node* p = cmark_node_parent(node); p; p = cmark_node_parent(p))
        if (cmark_node_get_type(p) == CMARK_NODE_IMAGE) return true;
    return false;
}

// Highlight tags survive only in pairs among the children of one parent, so
// that they always nest properly with the markup around them, and never in a
// picture's alt text; everything else that is raw HTML becomes text.
void filter_raw_html(const std::vector<cmark_node*>& html_nodes) {
    std::unordered_map<cmark_node*, std::vector<cmark_node*>> open_by_parent;
    std::unordered_set<cmark_node*> paired;
    for (cmark_node* node : html_nodes) {
        MarkTag tag = mark_tag(node);
        if (tag == MarkTag::None || inside_image(node)) continue;
        auto& open = open_by_parent[cmark_node_parent(node)];
        if (tag == MarkTag::Open) {
            open.push_back(node);
        } else if (!open.empty()) {
            paired.insert(open.back());
            paired.insert(node);
            open.pop_back();
        }
    }
    for (cmark_node* node : html_nodes) {
        if (paired.count(node))
            keep_mark(node, mark_tag(node));
        else
            html_node_to_text(node);
    }
}

void restore_typed_text(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
            if (has_own_tags(cmark_node_get_literal(node)))
                cmark_node_set_literal(node, typed_text(cmark_node_get_literal(node)).c_str());
            break;
        case CMARK_NODE_CODE_BLOCK:
            if (has_own_tags(cmark_node_get_literal(node)))
                cmark_node_set_literal(node, typed_text(cmark_node_get_literal(node)).c_str());
            if (has_own_tags(cmark_node_get_fence_info(node)))
                cmark_node_set_fence_info(node, typed_text(cmark_node_get_fence_info(node)).c_str());
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE:
            if (has_own_tags(cmark_node_get_url(node)))
                cmark_node_set_url(node, typed_text(cmark_node_get_url(node)).c_str());
            if (has_own_tags(cmark_node_get_title(node)))
                cmark_node_set_title(node, typed_text(cmark_node_get_title(node)).c_str());
            break;
        default:
            break;
    }
}

// The plain text of a node's inline content, as the renderer writes alt text;
// highlight tags are left out.
void append_plain_text(cmark_node* node, std::string& out) {
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                if (const char* lit = cmark_node_get_literal(c)) out += lit;
                break;
            case CMARK_NODE_HTML_INLINE:
                if (mark_tag(c) == MarkTag::None) out += typed_text(cmark_node_get_literal(c));
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
                out += ' ';
                break;
            default:
                append_plain_text(c, out);
        }
    }
}

// A link that may not stay: its content takes its place.
void unlink(cmark_node* link) {
    while (cmark_node* child = cmark_node_first_child(link)) cmark_node_insert_before(link, child);
    cmark_node_free(link);  // unlinks it from the tree first
}

// A picture that is not embedded: its alt text takes its place.
void image_to_alt_text(cmark_node* image) {
    std::string alt;
    append_plain_text(image, alt);
    cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(text, alt.c_str());
    cmark_node_replace(image, text);
    cmark_node_free(image);
}

std::string url_of(cmark_node* node) {
    const char* url = cmark_node_get_url(node);
    return url ? url : "";
}

// What a conversion does with the links and pictures of one note.
struct TreeRules {
    // The address a link keeps (given the ids of the note's own headings), or
    // none when it becomes its text.
    std::function<std::optional<std::string>(const std::string& url, const std::vector<std::string>& own_ids)> link;
    // The address a picture shows, or none when it becomes its alt text.
    std::function<std::optional<std::string>(const std::string& url)> image;
    bool heading_ids = false;
};

struct ParsedNote {
    ParsedDoc doc;
    std::vector<cmark_node*> html_nodes, images, links, headings;
};

void parse_note(ParsedNote& p, std::string_view body) {
    parse(p.doc, highlight_pass(body, kOwnOpen, kOwnClose, true));
    if (!p.doc.root) return;
    cmark_iter* iter = cmark_iter_new(p.doc.root);
    cmark_event_type ev;
    while ((ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (ev != CMARK_EVENT_ENTER) continue;
        cmark_node* node = cmark_iter_get_node(iter);
        restore_typed_text(node);
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_HTML_BLOCK:
            case CMARK_NODE_HTML_INLINE: p.html_nodes.push_back(node); break;
            case CMARK_NODE_IMAGE: p.images.push_back(node); break;
            case CMARK_NODE_LINK: p.links.push_back(node); break;
            case CMARK_NODE_HEADING: p.headings.push_back(node); break;
            default: break;
        }
    }
    cmark_iter_free(iter);
    filter_raw_html(p.html_nodes);
}

std::vector<std::string> ids_for_headings(const std::vector<cmark_node*>& headings) {
    std::vector<std::string> texts;
    texts.reserve(headings.size());
    for (cmark_node* h : headings) {
        std::string t;
        append_plain_text(h, t);
        texts.push_back(std::move(t));
    }
    return unique_heading_ids(texts);
}

// The renderer writes "<hN>" for headings only (text is escaped), in the order
// of the tree.
std::string add_heading_ids(const std::string& html, const std::vector<std::string>& ids) {
    if (ids.empty()) return html;
    std::string out;
    out.reserve(html.size() + ids.size() * 24);
    std::size_t next = 0, pos = 0;
    while (next < ids.size()) {
        std::size_t at = html.find("<h", pos);
        if (at == std::string::npos) break;
        if (at + 4 <= html.size() && html[at + 2] >= '1' && html[at + 2] <= '6' && html[at + 3] == '>') {
            out.append(html, pos, at + 3 - pos);
            out += " id=\"" + html_escape(ids[next++]) + "\">";
            pos = at + 4;
        } else {
            out.append(html, pos, at + 2 - pos);
            pos = at + 2;
        }
    }
    out.append(html, pos, std::string::npos);
    return out;
}

// The renderer's own English words.
std::string german_labels(std::string html) {
    if (html.find("aria-label=\"Back to content\"") == std::string::npos) return html;
    return replace_all(html, "aria-label=\"Back to content\"", "aria-label=\"Zurück zum Text\"");
}

std::string convert(std::string_view body, const TreeRules& rules) {
    ParsedNote p;
    parse_note(p, body);
    if (!p.doc.root) return {};
    const std::vector<std::string> ids = ids_for_headings(p.headings);
    for (cmark_node* link : p.links) {
        const std::string url = url_of(link);
        std::optional<std::string> kept = is_forbidden_url(url) ? std::nullopt : rules.link(url, ids);
        if (!kept)
            unlink(link);
        else if (*kept != url)
            cmark_node_set_url(link, kept->c_str());
    }
    // A picture inside another's description is only alt text: it is never shown.
    std::erase_if(p.images, [](cmark_node* image) { return inside_image(image); });
    for (cmark_node* image : p.images) {
        const std::string url = url_of(image);
        std::optional<std::string> shown = is_forbidden_url(url) ? std::nullopt : rules.image(url);
        if (!shown)
            image_to_alt_text(image);
        else if (*shown != url)
            cmark_node_set_url(image, shown->c_str());
    }
    char* html = cmark_render_html(p.doc.root, kRenderOptions, cmark_parser_get_syntax_extensions(p.doc.parser));
    std::string out = html ? html : "";
    std::free(html);
    out = german_labels(std::move(out));
    return rules.heading_ids ? add_heading_ids(out, ids) : out;
}

// The picture a note shows at `url`, ready to embed: a file of the vault or a
// data:image/ address. None for anything else.
std::optional<ExportImage> load_picture(const std::string& url, const ExportNote& note, ImageTarget target,
                                        fs::path* source) {
    if (auto bytes = data_image_bytes(url)) return prepare_export_image(std::move(*bytes), target);
    fs::path file = resolve_export_image(url, note);
    if (file.empty()) return std::nullopt;
    auto bytes = read_file(file);
    if (!bytes) return std::nullopt;
    if (source) *source = file;
    return prepare_export_image(std::move(*bytes), target, lower_extension(file));
}

std::string epub_image_name(std::size_t number, std::string_view extension) {
    char num[16];
    std::snprintf(num, sizeof num, "%03zu", number);
    return "img" + std::string(num) + "." + std::string(extension);
}

// The book file for a picture, added to the list unless it is there already.
std::optional<std::string> epub_picture(const std::string& url, const ExportNote& note, std::vector<EpubImage>& images) {
    if (url.empty() || is_web_url(url)) return std::nullopt;  // a book holds no outside resources
    if (!data_image_bytes(url)) {
        const fs::path file = resolve_export_image(url, note);
        if (file.empty()) return std::nullopt;
        for (const auto& img : images)
            if (!img.source.empty() && same_path(img.source, file)) return "../images/" + img.name;
    }
    fs::path source;
    auto picture = load_picture(url, note, ImageTarget::Book, &source);
    if (!picture) return std::nullopt;
    if (source.empty()) {
        for (const auto& img : images)
            if (img.source.empty() && img.bytes == picture->bytes) return "../images/" + img.name;
    }
    std::string name = epub_image_name(images.size() + 1, picture->extension);
    images.push_back(EpubImage{source, name, std::move(picture->bytes), picture->media_type});
    return "../images/" + name;
}

std::optional<std::string> html_picture(const std::string& url, const ExportNote& note) {
    if (is_web_url(url)) return url;
    auto picture = load_picture(url, note, ImageTarget::WebPage, nullptr);
    if (!picture) return std::nullopt;
    return "data:" + picture->media_type + ";base64," + base64_encode(picture->bytes);
}

// A heading id of `ids` that a link fragment names: the id itself, or the
// heading's text as typed.
std::optional<std::string> find_heading_id(std::string_view fragment, const std::vector<std::string>& ids) {
    const std::string decoded = percent_decode_all(fragment);
    for (const std::string& candidate : {decoded, heading_slug(decoded)})
        for (const std::string& id : ids)
            if (id == candidate) return id;
    return std::nullopt;
}

std::optional<std::string> epub_link(const std::string& url, const ExportNote& note, const std::vector<std::string>& own_ids,
                                     const EpubChapterLinks* links) {
    static const std::unordered_set<std::string> kept_schemes = {"http", "https", "mailto", "ftp", "tel"};
    if (kept_schemes.count(url_scheme(url))) return url;
    if (url.empty() || is_absolute_local_path(url)) return std::nullopt;
    const std::size_t hash = url.find('#');
    const std::string_view path_part = std::string_view(url).substr(0, std::min(url.find('?'), hash));
    const std::string_view fragment = hash == std::string::npos ? std::string_view() : std::string_view(url).substr(hash + 1);
    if (path_part.empty()) {
        if (auto id = find_heading_id(fragment, own_ids)) return "#" + *id;
        return std::nullopt;
    }
    if (!links) return std::nullopt;
    const fs::path file = normalize_path(note.dir / path_from_utf8(percent_decode_link(path_part)));
    const auto chapter = links->chapter_of(file);
    if (!chapter) return std::nullopt;  // a note outside the book, or another file
    std::string href = EpubChapterLinks::file_name(*chapter);
    if (!fragment.empty())
        if (auto id = find_heading_id(fragment, links->heading_ids_of(*chapter))) href += "#" + *id;
    return href;
}

std::optional<std::string> html_link(const std::string& url) {
    // A path of the writer's disk neither works elsewhere nor belongs in a shared file.
    if (is_absolute_local_path(url)) return std::nullopt;
    return url;
}

}  // namespace

EpubChapterLinks::EpubChapterLinks(const std::vector<ExportNote>& chapters)
    : chapters_(chapters), ids_(chapters.size()) {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        if (chapters[i].path.empty()) continue;
        by_path_.emplace(path_to_utf8(normalize_path(chapters[i].path)), i);
    }
}

std::optional<std::size_t> EpubChapterLinks::chapter_of(const fs::path& file) const {
    auto it = by_path_.find(path_to_utf8(normalize_path(file)));
    if (it == by_path_.end()) return std::nullopt;
    return it->second;
}

const std::vector<std::string>& EpubChapterLinks::heading_ids_of(std::size_t chapter) const {
    if (!ids_[chapter]) ids_[chapter] = heading_ids(chapters_[chapter].body);
    return *ids_[chapter];
}

std::string EpubChapterLinks::file_name(std::size_t chapter) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "ch%03zu.xhtml", chapter + 1);
    return buf;
}

std::vector<std::string> heading_ids(std::string_view body) {
    ParsedNote p;
    parse_note(p, body);
    return ids_for_headings(p.headings);
}

std::string markdown_to_xhtml(std::string_view body, const ExportNote& note, std::vector<EpubImage>& images,
                              const EpubChapterLinks* links) {
    TreeRules rules;
    rules.heading_ids = true;
    rules.link = [&](const std::string& url, const std::vector<std::string>& own_ids) {
        return epub_link(url, note, own_ids, links);
    };
    rules.image = [&](const std::string& url) { return epub_picture(url, note, images); };
    return xml_clean_text(xhtml_attribute_values(convert(body, rules)));
}

std::string markdown_to_html(std::string_view body, const ExportNote& note) {
    TreeRules rules;
    rules.link = [](const std::string& url, const std::vector<std::string>&) { return html_link(url); };
    rules.image = [&](const std::string& url) { return html_picture(url, note); };
    // Control characters and non-characters are parse errors in HTML as well.
    return xml_clean_text(convert(body, rules));
}

}  // namespace qv
