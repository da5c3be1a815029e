#include "reporting/StackCapture.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <elf.h>
#include <mutex>
#include <vector>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace {

constexpr int kMaxFrames = 96;
constexpr int kRing = 8;

// The last throws of this thread, as raw addresses; named only when a report needs them.
struct ThrowRecord {
  void* object = nullptr;
  int count = 0;
  void* frames[kMaxFrames];
};
thread_local ThrowRecord tRing[kRing];
thread_local int tNext = 0;
std::atomic<bool> gHookOn{false};

QString Demangle(const char* mangled) {
  if (!mangled) return {};
  int status = 0;
  char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status != 0 || !out) return QString::fromLatin1(mangled);
  QString s = QString::fromUtf8(out);
  std::free(out);
  return s;
}

// The program's own full symbol table: it also names local functions and the cold parts that
// the compiler splits off (a throw usually lives in one), which the dynamic table lacks.
class ProgramSymbols {
public:
  static ProgramSymbols& instance() {
    static ProgramSymbols symbols;
    return symbols;
  }
  // The mangled name of the function holding the address, or nullptr.
  const char* Find(const void* address) const {
    const auto a = reinterpret_cast<quintptr>(address);
    if (mEntries.empty() || a < mBias) return nullptr;
    const quintptr off = a - mBias;
    auto it = std::upper_bound(mEntries.begin(), mEntries.end(), off,
                               [](quintptr v, const Entry& e) { return v < e.start; });
    if (it == mEntries.begin()) return nullptr;
    --it;
    if (off >= it->start + std::max<quintptr>(it->size, 1)) return nullptr;
    return mNames + it->name;
  }
  quintptr Base() const { return mBase; }

private:
  struct Entry {
    quintptr start;
    quintptr size;
    quint32 name;
  };
  ProgramSymbols() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&ProgramSymbols::instance), &self) == 0) return;
    mBase = reinterpret_cast<quintptr>(self.dli_fbase);
    mFile.setFileName(QStringLiteral("/proc/self/exe"));
    if (!mFile.open(QIODevice::ReadOnly)) return;
    const qint64 size = mFile.size();
    const uchar* data = mFile.map(0, size);
    if (!data || size < qint64(sizeof(Elf64_Ehdr))) return;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(data);
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return;
    if (eh->e_shoff == 0 || eh->e_shentsize != sizeof(Elf64_Shdr) ||
        qint64(eh->e_shoff + quint64(eh->e_shnum) * sizeof(Elf64_Shdr)) > size)
      return;
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(data + eh->e_shoff);
    mBias = eh->e_type == ET_DYN ? mBase : 0;
    for (int i = 0; i < eh->e_shnum; ++i) {
      if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum) continue;
      const Elf64_Shdr& strs = sh[sh[i].sh_link];
      if (qint64(sh[i].sh_offset + sh[i].sh_size) > size || qint64(strs.sh_offset + strs.sh_size) > size) return;
      const auto* syms = reinterpret_cast<const Elf64_Sym*>(data + sh[i].sh_offset);
      const size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
      mNames = reinterpret_cast<const char*>(data + strs.sh_offset);
      for (size_t k = 0; k < count; ++k) {
        if (ELF64_ST_TYPE(syms[k].st_info) != STT_FUNC || syms[k].st_value == 0) continue;
        if (syms[k].st_name >= strs.sh_size) continue;
        mEntries.push_back({quintptr(syms[k].st_value), quintptr(syms[k].st_size), syms[k].st_name});
      }
      // The string table ends with a NUL, so every name read from it is terminated.
      if (strs.sh_size == 0 || mNames[strs.sh_size - 1] != 0) mEntries.clear();
      break;
    }
    std::sort(mEntries.begin(), mEntries.end(), [](const Entry& x, const Entry& y) { return x.start < y.start; });
  }
  QFile mFile;
  quintptr mBase = 0;
  quintptr mBias = 0;
  const char* mNames = nullptr;
  std::vector<Entry> mEntries;
};

QString NameAt(void* address) {
  Dl_info info{};
  // A return address points after the call; one byte back lies inside the calling function.
  void* probe = static_cast<char*>(address) - 1;
  if (dladdr(probe, &info) == 0) return QStringLiteral("?");
  if (reinterpret_cast<quintptr>(info.dli_fbase) == ProgramSymbols::instance().Base())
    if (const char* name = ProgramSymbols::instance().Find(probe)) return Demangle(name);
  if (!info.dli_sname) return QStringLiteral("?");
  return Demangle(info.dli_sname);
}

// The function name of a demangled signature, without its parameter list.
QString FunctionPart(const QString& demangled) {
  const qsizetype paren = demangled.indexOf(QLatin1Char('('));
  return paren < 0 ? demangled : demangled.left(paren);
}

bool IsCaptureFrame(const QString& demangled) {
  const QString f = FunctionPart(demangled);
  if (f.startsWith(QLatin1String("CrashCapture::")) || f.contains(QLatin1String("CaptureForException")) ||
      f == QLatin1String("__cxa_throw") || f == QLatin1String("__cxxabiv1::__cxa_throw"))
    return true;
  // Constructors of the exception being made (also inherited ones).
  const QStringList parts = f.split(QLatin1String("::"));
  return parts.size() >= 2 && parts.at(parts.size() - 1).endsWith(QLatin1String("Exception")) &&
         parts.at(parts.size() - 2).endsWith(QLatin1String("Exception"));
}

QStringList EncodeAddresses(void* const* frames, int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << NameAt(frames[i]);
  // The capture's own frames and the exception's constructors come first; an unnamed frame
  // among them belongs to them too, but one after them is the thrower's.
  qsizetype first = 0;
  for (qsizetype i = 0; i < names.size() && i < 12; ++i)
    if (IsCaptureFrame(names.at(i))) first = i + 1;
  QStringList out;
  for (qsizetype i = first; i < names.size(); ++i) out << CrashCapture::EncodeFrame(names.at(i));
  return out;
}

QStringList CaptureForException() { return CrashCapture::CaptureStack(); }

// Splits at top-level commas (outside <>, (), {} and []).
QStringList SplitTopLevel(const QString& s) {
  QStringList parts;
  int depth = 0;
  QString cur;
  for (QChar c : s) {
    if (c == QLatin1Char('<') || c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) ++depth;
    if (c == QLatin1Char('>') || c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) --depth;
    if (c == QLatin1Char(',') && depth == 0) {
      parts << cur.trimmed();
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.trimmed().isEmpty()) parts << cur.trimmed();
  return parts;
}

// Removes every bracketed run opened by `open`, nested ones included.
QString StripNested(const QString& s, QChar open, QChar close) {
  QString out;
  int depth = 0;
  for (QChar c : s) {
    if (c == open) { ++depth; continue; }
    if (c == close && depth > 0) { --depth; continue; }
    if (depth == 0) out += c;
  }
  return out;
}

// A qualified C++ name made safe for the encoded form: no template arguments, no parameter
// lists of enclosing functions, "." between the parts, and no sign character that the
// unfolding would read as a method kind.
QString CleanName(QString name) {
  static const QRegularExpression lambda(QStringLiteral("\\{lambda\\([^{}]*\\)#\\d+\\}"));
  name.replace(lambda, QStringLiteral("lambda"));
  name.replace(QLatin1String("(anonymous namespace)"), QLatin1String("anonymous"));
  // Operator names keep their symbols; spell them out before brackets are removed.
  static const QList<QPair<QString, QString>> ops{
      {"operator()", "operatorCall"}, {"operator[]", "operatorIndex"}, {"operator<<", "operatorShl"},
      {"operator>>", "operatorShr"},  {"operator<=>", "operatorCmp"},  {"operator<=", "operatorLe"},
      {"operator>=", "operatorGe"},   {"operator==", "operatorEq"},    {"operator!=", "operatorNe"},
      {"operator<", "operatorLt"},    {"operator>", "operatorGt"},     {"operator->", "operatorArrow"},
      {"operator=", "operatorAssign"}, {"operator*", "operatorStar"},   {"operator%", "operatorMod"},
  };
  for (const auto& op : ops) name.replace(op.first, op.second);
  name = StripNested(name, QLatin1Char('<'), QLatin1Char('>'));
  name = StripNested(name, QLatin1Char('('), QLatin1Char(')'));
  name = StripNested(name, QLatin1Char('['), QLatin1Char(']'));
  name.replace(QLatin1String("::"), QLatin1String("."));
  QString out;
  for (QChar c : name) {
    if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('~'))
      out += c;
    else if (c == QLatin1Char(' ') || c == QLatin1Char('{') || c == QLatin1Char('}'))
      continue;
    else
      out += QLatin1Char('_');
  }
  return out;
}

QString TypeCode(QString t);

// The element type of a known list template, or empty.
QString ListElement(const QString& t) {
  static const char* const lists[] = {"QList<", "QVector<", "std::vector<", "std::__cxx11::list<", "std::list<",
                                       "std::deque<", "QSet<"};
  for (const char* l : lists) {
    const QString prefix = QLatin1String(l);
    if (t.startsWith(prefix) && t.endsWith(QLatin1Char('>'))) {
      const QStringList args = SplitTopLevel(t.mid(prefix.size(), t.size() - prefix.size() - 1));
      return args.isEmpty() ? QString() : args.first();
    }
  }
  return {};
}

QString TypeCode(QString t) {
  t = t.trimmed();
  bool byRef = false;
  if (t.endsWith(QLatin1String("&&"))) t.chop(2);
  else if (t.endsWith(QLatin1Char('&'))) { t.chop(1); byRef = true; }
  t = t.trimmed();
  bool isConst = false;
  if (t.endsWith(QLatin1String(" const"))) { t.chop(6); isConst = true; }
  if (t.startsWith(QLatin1String("const "))) { t.remove(0, 6); isConst = true; }
  if (t.startsWith(QLatin1String("volatile "))) t.remove(0, 9);
  t = t.trimmed();
  if (byRef && isConst) byRef = false;  // a const reference is passed for reading only
  const QString prefix = byRef ? QStringLiteral("&") : QString();

  if (t.endsWith(QLatin1Char('*'))) {
    QString pointee = t.left(t.size() - 1).trimmed();
    if (pointee.endsWith(QLatin1String(" const"))) pointee.chop(6);
    if (pointee == QLatin1String("char")) return prefix + QStringLiteral("s");
    if (pointee.endsWith(QLatin1Char('*')) || pointee.contains(QLatin1Char('('))) return prefix + QStringLiteral("p");
    const QString inner = TypeCode(pointee);
    if (inner.startsWith(QLatin1Char('o'))) return prefix + inner;
    return QStringLiteral("&") + inner;  // a pointer to a plain value works like a by-reference one
  }
  static const QList<QPair<QString, QString>> simple{
      {"bool", "b"}, {"char", "i1"}, {"signed char", "i1"}, {"unsigned char", "u1"}, {"short", "i2"},
      {"unsigned short", "u2"}, {"int", "i4"}, {"unsigned int", "u4"}, {"long", "i8"},
      {"unsigned long", "u8"}, {"long long", "i8"}, {"unsigned long long", "u8"}, {"float", "f4"},
      {"double", "f8"}, {"long double", "f8"}, {"char16_t", "u2"}, {"char32_t", "u4"}, {"wchar_t", "i4"},
      {"QString", "s"}, {"QByteArray", "s"}, {"QLatin1String", "s"}, {"QStringView", "s"},
      {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "s"},
      {"std::string", "s"}, {"std::basic_string_view<char, std::char_traits<char> >", "s"},
      {"QStringList", "A1s"}, {"QColor", "c"}, {"QChar", "u2"},
  };
  for (const auto& s : simple)
    if (t == s.first) return prefix + s.second;
  const QString element = ListElement(t);
  if (!element.isEmpty()) return prefix + QStringLiteral("A1") + TypeCode(element);
  if (t.isEmpty() || t.contains(QLatin1Char('('))) return prefix + QStringLiteral("p");
  QString name = CleanName(t);
  if (name.isEmpty()) return prefix + QStringLiteral("p");
  return prefix + QStringLiteral("o<") + name + QLatin1Char('>');
}

}  // namespace

namespace CrashCapture {

QString EncodeFrame(const QString& demangledIn) {
  QString demangled = demangledIn.trimmed();
  static const QRegularExpression clone(QStringLiteral("\\s*\\[clone [^\\]]*\\]"));
  demangled.remove(clone);
  // Qualifiers after the parameter list.
  for (bool again = true; again;) {
    again = false;
    for (const char* q : {" const", " volatile", " &&", " &", " noexcept"}) {
      if (demangled.endsWith(QLatin1String(q))) {
        demangled.chop(qsizetype(std::strlen(q)));
        again = true;
      }
    }
  }
  if (!demangled.endsWith(QLatin1Char(')'))) return CleanName(demangled).remove(QLatin1Char('%'));

  // The parameter list is the last bracketed group.
  int depth = 0;
  qsizetype open = -1;
  for (qsizetype i = demangled.size() - 1; i >= 0; --i) {
    const QChar c = demangled.at(i);
    if (c == QLatin1Char(')') || c == QLatin1Char('>')) ++depth;
    else if (c == QLatin1Char('(') || c == QLatin1Char('<')) {
      if (--depth == 0 && c == QLatin1Char('(')) { open = i; break; }
    }
  }
  if (open <= 0) return CleanName(demangled);
  QString function = demangled.left(open).trimmed();
  const QString paramText = demangled.mid(open + 1, demangled.size() - open - 2);

  // A template function's name starts with its result type; keep the part after it.
  depth = 0;
  qsizetype lastSpace = -1;
  for (qsizetype i = 0; i < function.size(); ++i) {
    const QChar c = function.at(i);
    if (c == QLatin1Char('<') || c == QLatin1Char('(') || c == QLatin1Char('{')) ++depth;
    else if (c == QLatin1Char('>') || c == QLatin1Char(')') || c == QLatin1Char('}')) --depth;
    else if (c == QLatin1Char(' ') && depth == 0 && !function.mid(i + 1).startsWith(QLatin1String("operator")) &&
             !function.left(i).endsWith(QLatin1String("operator")))
      lastSpace = i;
  }
  if (lastSpace >= 0) function = function.mid(lastSpace + 1);

  const QString name = CleanName(function);
  QString params;
  // The owner comes first, as the unfolding expects, so that it never mistakes a real first
  // parameter for the receiver.
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot > 0) params += QStringLiteral("o<") + name.left(dot) + QLatin1Char('>');
  for (const QString& p : SplitTopLevel(paramText)) {
    if (p == QLatin1String("void") || p == QLatin1String("...")) continue;
    params += TypeCode(p);
  }
  return name + QStringLiteral("%%") + params;
}

QStringList CaptureStack() {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  return EncodeAddresses(frames, count);
}

QStringList StackOfThrown(const std::exception_ptr& error) {
  if (!error) return {};
  // libstdc++ keeps the thrown object's address as the exception_ptr's only member.
  static_assert(sizeof(std::exception_ptr) == sizeof(void*));
  void* object = nullptr;
  std::memcpy(&object, static_cast<const void*>(&error), sizeof object);
  for (int i = 0; i < kRing; ++i) {
    const ThrowRecord& r = tRing[i];
    if (r.object == object && r.count > 0) return EncodeAddresses(r.frames, r.count);
  }
  return {};
}

QString ClassNameOf(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("RuntimeException");
  try {
    std::rethrow_exception(error);
  } catch (const RuntimeException& e) {
    return e.ClassName();
  } catch (...) {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) return Demangle(type->name());
  }
  return QStringLiteral("RuntimeException");
}

void Install() {
  RuntimeException::SetStackCapture(&CaptureForException);
  gHookOn.store(true);
}

}  // namespace CrashCapture

namespace {
[[maybe_unused]] const bool gInstalled = (CrashCapture::Install(), true);
}

// The runtime's throw entry, wrapped to note where each exception came from.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  using ThrowFn = void (*)(void*, std::type_info*, void (*)(void*));
  static ThrowFn real = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
  if (gHookOn.load(std::memory_order_relaxed)) {
    ThrowRecord& r = tRing[tNext];
    tNext = (tNext + 1) % kRing;
    r.object = object;
    r.count = backtrace(r.frames, kMaxFrames);
  }
  if (!real) std::abort();
  real(object, type, destroy);
  __builtin_unreachable();
}
}  // namespace __cxxabiv1
