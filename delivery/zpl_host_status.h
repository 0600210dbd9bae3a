// A ZPL printer's host status: its answer to "~HS", three strings each framed by STX and
// ETX and followed by CR LF, in the format the printer's maker publishes:
//   aaa,b,c,dddd,eee,f,g,h,iii,j,k,l   b paper out, c paused, eee formats in the buffer
//   mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www   o head up (open), p ribbon out, uuuuuuuu labels left
//   xxxx,y
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// The question that asks a ZPL printer for its host status.
inline constexpr std::string_view kHostStatusQuery = "~HS";

struct ZplHostStatus {
  bool paperOut = false;
  bool paused = false;
  bool headOpen = false;
  bool ribbonOut = false;
  long formatsInBuffer = 0;
  long labelsRemaining = 0;

  // What keeps the printer from printing, in Norwegian, joined by ", "; empty when nothing
  // does.
  std::u16string Conditions() const;
  // Every format taken and every label printed.
  bool Done() const { return formatsInBuffer == 0 && labelsRemaining == 0; }
};

// The status in the answer, once its three strings have all arrived; nothing before then,
// or when the answer is not in the published format.
std::optional<ZplHostStatus> ParseHostStatus(std::string_view answer);

// Whether a printer file is a ZPL job: it holds "^XA".
bool IsZplJob(std::string_view printerFile);

}  // namespace tandrel
