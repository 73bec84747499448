export { Inspector } from './Inspector';
export { INSPECTOR_SECTIONS, type InspectorSection } from './sections';
export { ChapterOrnamentOverrides } from './ChapterOrnamentOverrides';
