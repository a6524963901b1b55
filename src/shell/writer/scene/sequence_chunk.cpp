#include "shell/writer/scene/sequence_chunk.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

namespace {

void Flag(DataWriter& w, bool b) {
  w.U32(b ? 1 : 0);
}

void WriteEventKeyframes(DataWriter& w, const std::vector<SequenceEventKeyframeDef>& list) {
  w.I32(static_cast<int32_t>(list.size()));
  for (const SequenceEventKeyframeDef& k : list) {
    w.F32(k.key);
    w.F32(k.length);
    Flag(w, k.stretch);
    Flag(w, k.disabled);
    w.I32(static_cast<int32_t>(k.channels.size()));
    for (const SequenceEventKeyDef& c : k.channels) {
      w.I32(c.channel);
      const int32_t n = c.count >= 0 ? c.count : static_cast<int32_t>(c.texts.size());
      w.I32(n);
      for (const std::string& text : c.texts) w.StringOrNone(text);
    }
  }
}

void WriteCurveBody(DataWriter& w, const std::vector<CurveChannelDef>& channels) {
  w.U32(0);
  w.I32(static_cast<int32_t>(channels.size()));
  for (const CurveChannelDef& c : channels) WriteCurveChannel(w, c);
}

void WriteTrack(DataWriter& w, const SequenceTrackDef& t) {
  if (t.model.empty())
    w.U32(0);
  else
    w.String("TQ" + t.model);
  w.StringOrNone(t.name);
  w.I32(t.sub_type);
  w.I32(t.traits);
  w.I32(t.apply_once);
  w.I32(static_cast<int32_t>(t.tags.size()));
  w.I32(static_cast<int32_t>(t.curves.size()));
  w.I32(static_cast<int32_t>(t.children.size()));
  for (const SequenceTagDef& tag : t.tags) {
    w.I32(tag.kind);
    if (tag.kind == 0) w.I32(tag.linked_track);
  }
  for (const auto& curve : t.curves) {
    w.String("TQAnimCurve");
    WriteCurveBody(w, curve);
  }
  for (const SequenceTrackDef& c : t.children) WriteTrack(w, c);
  if (!SequenceTrackHasKeys(t.model)) return;
  w.Align(4);
  if (t.model == "RealTrack" || t.model == "ColourTrack") w.U32(t.interpolation);
  w.I32(static_cast<int32_t>(t.keyframes.size()));
  for (const SequenceKeyframeDef& k : t.keyframes) {
    w.F32(k.key);
    w.F32(k.length);
    Flag(w, k.stretch);
    Flag(w, k.disabled);
    w.I32(static_cast<int32_t>(k.channels.size()));
    for (const SequenceKeyDef& c : k.channels) {
      w.I32(c.channel);
      for (size_t i = 0; i < c.words.size(); ++i) {
        if (static_cast<int32_t>(i) == c.text_word)
          w.StringOrNone(c.text);
        else
          w.U32(c.words[i]);
      }
      if (c.curve) WriteCurveBody(w, *c.curve);
    }
  }
}

}  // namespace

bool SequenceTrackHasKeys(const std::string& model) {
  for (const char* none : {"GroupTrack", "ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject"})
    if (model == none) return false;
  return !model.empty();
}

void WriteSequenceRecord(DataWriter& w, const SequenceDef& s) {
  w.StringOrNone(s.name);
  w.I32(s.loop_mode);
  w.F32(s.speed);
  w.I32(s.speed_type);
  w.F32(s.length);
  w.I32(s.x_origin);
  w.I32(s.y_origin);
  w.F32(s.volume);
  WriteEventKeyframes(w, s.messages);
  w.I32(static_cast<int32_t>(s.tracks.size()));
  for (const SequenceTrackDef& t : s.tracks) WriteTrack(w, t);
  w.I32(static_cast<int32_t>(s.event_scripts.size()));
  for (const auto& [index, name] : s.event_scripts) {
    w.I32(index);
    w.StringOrNone(name);
  }
  WriteEventKeyframes(w, s.moments);
}

void WriteSEQN(DataWriter& w, Slots<SequenceDef> sequences) {
  std::vector<DataWriter::Label> labels = SlotLabels(w, sequences);
  w.BeginChunk("SEQN");
  w.U32(1);
  w.OffsetList(labels);
  for (size_t i = 0; i < sequences.size(); ++i) {
    if (!sequences[i]) continue;
    w.Bind(labels[i]);
    WriteSequenceRecord(w, *sequences[i]);
  }
  w.EndChunk();
}

void WriteEmbeddedSequence(DataWriter& w, const SequenceDef& s) {
  w.U32(0);
  WriteSequenceRecord(w, s);
}

void WriteRoomSequenceList(DataWriter& w, const std::vector<int32_t>& indices) {
  w.I32(static_cast<int32_t>(indices.size()));
  for (int32_t i : indices) w.I32(i);
}

}  // namespace datafile
