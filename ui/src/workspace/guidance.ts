/** In-app help for each view, shown in the "Guidance" panel. */
export interface ViewGuidance {
  title: string;
  tips: readonly string[];
}

const GUIDANCE: Readonly<Record<string, ViewGuidance>> = {
  write: {
    title: 'Writing',
    tips: [
      'The manuscript on the left holds the front matter, the chapters with their scenes, and the back matter. Choose a scene to write in it; drag rows to reorder them.',
      'Every change is kept as you type and saved in the background; Save writes everything at once.',
      'Select text to format it: the bar above the selection sets bold, italic, quotations, lists, alignment, links and the font. Ctrl+Alt+O (⌥⌘O on macOS) places an ornament.',
      'Details shows the chapter and scene of the scene you are writing; under Chapter Ornaments a chapter can use its own title and scene-break ornaments instead of the book’s.',
      'Snapshots keep earlier versions of a scene, to compare with what you have now or to bring back.',
      'Split puts a second scene beside the one you are writing, for reference.',
    ],
  },
};

const FALLBACK: ViewGuidance = {
  title: 'This view',
  tips: ['Choose a view on the rail at the left; each has its own help here.'],
};

export function guidanceFor(view: string): ViewGuidance {
  return GUIDANCE[view] ?? FALLBACK;
}
