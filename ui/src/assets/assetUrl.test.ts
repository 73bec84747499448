import { afterEach, describe, expect, it } from 'vitest';
import { useAppStore } from '../stores/appStore';
import type { AppInfo } from '../bridge/commands';
import {
  assetPathFromUrl,
  displayAssetUrl,
  encodeAssetPath,
  projectAssetUrl,
  resourceUrl,
  storedAssetUrl,
} from './assetUrl';

function setFace(face: AppInfo['face']) {
  useAppStore.setState({
    info: { name: 'Folioforge', version: '0', face, platform: 'linux', systemColorScheme: 'light' },
  });
}

afterEach(() => {
  useAppStore.setState({ info: null });
});

describe('encodeAssetPath', () => {
  it.each([
    ['assets/images/map.png', 'assets/images/map.png'],
    ['assets/images/a b.png', 'assets/images/a%20b.png'],
    ['assets/images/été (1).jpg', 'assets/images/%C3%A9t%C3%A9%20%281%29.jpg'],
    ['/assets//images/./x.png', 'assets/images/x.png'],
    ['assets\\images\\x.png', 'assets/images/x.png'],
    ['assets/../../etc/passwd', 'assets/%2E%2E/%2E%2E/etc/passwd'],
    ['a/100%.png', 'a/100%25.png'],
    ['a/q?x#y.png', 'a/q%3Fx%23y.png'],
  ])('%s → %s', (input, expected) => {
    expect(encodeAssetPath(input)).toBe(expected);
  });
});

describe('face-dependent URLs', () => {
  it('desktop answers the folio scheme', () => {
    setFace('desktop');
    expect(projectAssetUrl('assets/images/a b.png')).toBe(
      'folio://project/assets/images/a%20b.png',
    );
    expect(resourceUrl('ornaments/quill.svg')).toBe('folio://resources/ornaments/quill.svg');
  });

  it('browser mode answers same-origin paths without a token', () => {
    setFace('browser');
    expect(projectAssetUrl('assets/images/a b.png')).toBe('/project/assets/images/a%20b.png');
    expect(resourceUrl('ornaments/quill.svg')).toBe('/resources/ornaments/quill.svg');
  });

  it('stored URLs do not depend on the face', () => {
    setFace('browser');
    expect(storedAssetUrl('assets/images/x.png')).toBe('folio://project/assets/images/x.png');
  });
});

describe('assetPathFromUrl and displayAssetUrl', () => {
  it.each([
    ['folio://project/assets/images/a%20b.png', 'assets/images/a b.png'],
    ['/project/assets/images/%C3%A9.png', 'assets/images/é.png'],
    ['/project/assets/images/x.png?v=2', 'assets/images/x.png'],
    ['folio://project/', null],
    ['folio://project/bad%zz.png', null],
    ['https://example.com/x.png', null],
    ['data:image/png;base64,AAAA', null],
  ])('%s → %s', (url, expected) => {
    expect(assetPathFromUrl(url)).toBe(expected);
  });

  it('maps stored project URLs to the face and leaves others alone', () => {
    setFace('browser');
    expect(displayAssetUrl('folio://project/assets/images/x.png')).toBe(
      '/project/assets/images/x.png',
    );
    expect(displayAssetUrl('data:image/png;base64,AAAA')).toBe('data:image/png;base64,AAAA');
    setFace('desktop');
    expect(displayAssetUrl('folio://project/assets/images/x.png')).toBe(
      'folio://project/assets/images/x.png',
    );
  });
});
