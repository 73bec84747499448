export { SceneEditor, type SceneEditorProps } from './SceneEditor';
export { globalSceneOrder } from './continuousScroll';
export { ReferenceEditor, type ReferenceEditorProps } from './ReferenceEditor';
export { flushPendingEdits, hasPendingEdits } from './flush';
export {
  findSpanInDoc,
  getDocPlainText,
  normalizeForComparison,
  normalizeTypography,
  textOffsetToDocPos,
  type DocRange,
} from './positions';
export { editorWordCount, countWords } from './wordCount';
export { useEditorHandle, clearActiveSelection, type ActiveSelection } from './handle';
export { writeContentHtml } from './schema';
export { parseContent } from './schema/load';
