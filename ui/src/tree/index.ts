export { ManuscriptTree } from './ManuscriptTree';
